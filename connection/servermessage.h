#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace db {

// Whether a line the server named (as the driver gives it, 0 for none) is a line of the
// batch: a line inside a procedure, trigger or function (`procedure`) is the module's own.
inline bool namesBatchLine(int line, const QString &procedure)
{
    return line > 0 && procedure.isEmpty();
}

// One message the server sent while it ran a batch: an error, or an informational message
// (PRINT, RAISERROR of severity 10 or less), in the order the server sent them.
struct ServerMessage {
    bool isError = false;
    int number = 0;   // the server's message number (0 for PRINT)
    int severity = 0; // the server's severity (class); 0 when the driver does not give it
    int state = 0;
    // The line the message names, as the driver gives it (16 bits, 0 when none). Within the
    // batch unless `procedure` names a module (procedure, trigger, function): then it is the
    // module's line.
    int line = 0;
    QString procedure;
    QString text;

    bool namesBatchLine() const { return db::namesBatchLine(line, procedure); }
};

// Everything a batch left behind: its messages in order and, where the server reported
// counts, the rows the batch's statements affected (-1 when no statement reported one).
struct BatchReport {
    QList<ServerMessage> messages;
    qint64 rowsAffected = -1;
};

} // namespace db
