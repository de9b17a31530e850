#pragma once

#include "connection/dbquery.h"

#include <QString>
#include <QStringList>

// What the program says of a run the user stopped, by how the stop ended: in the failure
// window (after its "error =" line) and in the run journal.
namespace stopoutcome {

// The failure window's lines from its error line on: the stop, then what stays as the server
// left it. Empty when no stop ended the run.
QStringList windowLines(db::DbQuery::StopOutcome outcome);

// The journal's words for the stop; empty when no stop ended the run.
QString journalText(db::DbQuery::StopOutcome outcome);

} // namespace stopoutcome
