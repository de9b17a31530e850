#pragma once

#include <QStringList>

// The program's six help lines, the longest message it shows: right-aligned, with the
// information picture and an OK button.
inline QStringList sampleHelpLines()
{
    return {
        QStringLiteral("اين برنامه مي بايست در كنار فايل اجرايي زارو باشد"),
        QStringLiteral("قبل از اجرا از نرم افزار زارو خارج شويد"),
        QStringLiteral("بعد از اجراي برنامه ابتدا از قسمت انتخاب نام بانك مربوطه ، نام بانك يا "
                       "شركت مورد نظر خود را انتخاب نماييد"),
        QStringLiteral("بر روي دكمه اجرا كليك نماييد"),
        QStringLiteral("در صورت زمان بر بودن عمليات ، تا انتهاي كار و نمايش پيغام انجام عمليات با "
                       "موفقيت انجام شد صبر نماييد"),
        QStringLiteral("در صورت بروز هر گونه مشكل يا نمايش پيغام عدم موفقيت با واحد پشتيباني تماس "
                       "حاصل فرماييد"),
    };
}
