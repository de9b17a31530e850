#pragma once

#include "run/outcometext.h"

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

// MsgForm1's success line and MsgForm2's failure lines are the run's outcome texts
// (run/outcometext.h): the window shows what the run journal records.
using outcometext::errorEqualsLine;
using outcometext::failureLine;
using outcometext::lineEqualsLine;
using outcometext::successLine;

// MsgForm2: its second list.
inline QString noFileLine()
{
    return QStringLiteral("فايلي انتخاب نشده است");
}

// MsgFormStop: the question asked when the user closes the window during a run.
inline QString stopQuestionLine()
{
    return QStringLiteral("آيا اجراي اسكريپت متوقف شود؟");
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
