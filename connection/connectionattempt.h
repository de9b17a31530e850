#pragma once

#include <QString>

namespace db {

// What the server connection needs from a connection to probe a login: the database
// service's connection implements it, and tests put a recording fake in its place.
class ConnectionAttempt {
public:
    virtual ~ConnectionAttempt() = default;

    virtual void setLoginPrompt(bool prompt) = 0;
    // The OLE DB style connection string ("Provider=SQLOLEDB.1;Data Source=...").
    virtual void setConnectionString(const QString &connectionString) = 0;
    // Throws toolkit::Failure (or a subclass) with a message when the open fails.
    virtual void open() = 0;
    // Closing a closed connection does nothing.
    virtual void close() = 0;
};

} // namespace db
