#pragma once

#include "connection/dbquery.h"

#include <QString>
#include <QStringList>

// What the program says of a run the user stopped, by how the stop ended: in the failure
// window (after its "error =" line) and in the run journal.
namespace stopoutcome {

// MsgForm2 after a stop the user asked for: the error line, then what stays.
inline QString stoppedLine()
{
    return QStringLiteral("اجراي اسكريپت به درخواست شما متوقف شد.");
}
// The server acknowledged the stop: what it finished stays, an open transaction goes back.
inline QStringList stoppedStaysLines()
{
    return {
        QStringLiteral("دستورهايي كه سرور پيش از توقف تمام كرده بود انجام شده مي ماند،"),
        QStringLiteral(
            "مگر دستورهاي تراكنشي كه باز مانده بود؛ سرور آنها را با بسته شدن اتصال برمي گرداند.")};
}
// The server never acknowledged the stop and the connection was cut.
inline QStringList stopCutStaysLines()
{
    return {QStringLiteral("سرور توقف را تائيد نكرد و اتصال قطع شد؛"),
            QStringLiteral("ممكن است سرور دستوري را كه در حال اجرا بود هنوز تمام كند."),
            QStringLiteral(
                "آنچه سرور تمام كند انجام شده مي ماند، مگر دستورهاي تراكنشي كه باز مانده بود.")};
}
// The stop came before the script was sent.
inline QString stoppedBeforeSendingLine()
{
    return QStringLiteral("اسكريپت به سرور فرستاده نشد و چيزي تغيير نكرد.");
}

// The failure window's lines from its error line on: the stop, then what stays as the server
// left it. Empty when no stop ended the run.
QStringList windowLines(db::DbQuery::StopOutcome outcome);

// The journal's words for the stop; empty when no stop ended the run.
QString journalText(db::DbQuery::StopOutcome outcome);

} // namespace stopoutcome
