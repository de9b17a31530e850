#pragma once

#include <QString>
#include <QStringList>

// The main window's own texts, exactly as the product shows them.
namespace form1texts {

inline QString label1()
{
    return QStringLiteral("انتخاب نام بانك مربوطه :");
}
inline QString selectFileCaption()
{
    return QStringLiteral("انتخاب فايل");
}
inline QString runCaption()
{
    return QStringLiteral("اجرا");
}
inline QString helpCaption()
{
    return QStringLiteral("راهنما");
}
inline QString exitCaption()
{
    return QStringLiteral("خروج");
}

// MsgForm1: the success line.
inline QString successLine()
{
    return QStringLiteral("عمليات با موفقيت انجام شد");
}
// MsgForm2: the first line of the failure message, the "error =" line and the no-file line.
inline QString failureLine()
{
    return QStringLiteral("عمليات با موفقيت انجام نشد");
}
inline QString errorEqualsLine()
{
    return QStringLiteral("خطا =");
}
// MsgForm2: the start of the line that tells where in the file the script failed.
inline QString lineEqualsLine()
{
    return QStringLiteral("سطر =");
}
inline QString noFileLine()
{
    return QStringLiteral("فايلي انتخاب نشده است");
}

// MsgFormStop: the question asked when the user closes the window during a run.
inline QString stopQuestionLine()
{
    return QStringLiteral("آيا اجراي اسكريپت متوقف شود؟");
}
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

// MsgFormHelp: the six help lines, also the text of the start-up hint.
inline QStringList helpLines()
{
    return {QStringLiteral("اين برنامه مي بايست در كنار فايل اجرايي زارو باشد"),
            QStringLiteral("قبل از اجرا از نرم افزار زارو خارج شويد"),
            QStringLiteral("بعد از اجراي برنامه ابتدا از قسمت انتخاب نام بانك مربوطه ، نام بانك يا "
                           "شركت مورد نظر خود را انتخاب نماييد"),
            QStringLiteral("بر روي دكمه اجرا كليك نماييد"),
            QStringLiteral("در صورت زمان بر بودن عمليات ، تا انتهاي كار و نمايش پيغام انجام عمليات "
                           "با موفقيت انجام شد صبر نماييد"),
            QStringLiteral("در صورت بروز هر گونه مشكل يا نمايش پيغام عدم موفقيت با واحد پشتيباني "
                           "تماس حاصل فرماييد")};
}

// The title of the start-up hint.
inline QString hintTitle()
{
    return QStringLiteral("توجه :");
}

// OpenDialog1: "Sql script file And Text File|*.SQL;*.TXT|Sql Script File|*.sql|Text File|*.txt"
// in Qt's form, description then patterns.
inline QStringList scriptFileFilters()
{
    return {QStringLiteral("Sql script file And Text File (*.SQL *.TXT)"),
            QStringLiteral("Sql Script File (*.sql)"), QStringLiteral("Text File (*.txt)")};
}

} // namespace form1texts
