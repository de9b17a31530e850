#pragma once

#include <QString>

namespace db {

// The connection set-up values read from InitPrg.txt at start-up. The main window holds
// the one instance; after the set-up file has been read nothing changes it.
struct ConnectionParams {
    QString ServerName;
    QString LoginName;
    QString Password; // plain text: it exists only in memory
    QString IntegratedFlag;
};

} // namespace db
