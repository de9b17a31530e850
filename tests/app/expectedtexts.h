#pragma once

#include <QString>
#include <QStringList>

// The main window's texts as its users know them, copied once into the tests so that no
// test compares the window with the constants it was built from.
namespace expected {

inline const QString label1 = QStringLiteral("انتخاب نام بانك مربوطه :");
inline const QString selectFileCaption = QStringLiteral("انتخاب فايل");
inline const QString runCaption = QStringLiteral("اجرا");
inline const QString helpCaption = QStringLiteral("راهنما");
inline const QString exitCaption = QStringLiteral("خروج");

inline const QString successLine = QStringLiteral("عمليات با موفقيت انجام شد");
inline const QString failureLine = QStringLiteral("عمليات با موفقيت انجام نشد");
inline const QString noFileLine = QStringLiteral("فايلي انتخاب نشده است");

inline const QStringList helpLines = {
    QStringLiteral("اين برنامه مي بايست در كنار فايل اجرايي زارو باشد"),
    QStringLiteral("قبل از اجرا از نرم افزار زارو خارج شويد"),
    QStringLiteral("بعد از اجراي برنامه ابتدا از قسمت انتخاب نام بانك مربوطه ، نام بانك يا شركت "
                   "مورد نظر خود را انتخاب نماييد"),
    QStringLiteral("بر روي دكمه اجرا كليك نماييد"),
    QStringLiteral("در صورت زمان بر بودن عمليات ، تا انتهاي كار و نمايش پيغام انجام عمليات با "
                   "موفقيت انجام شد صبر نماييد"),
    QStringLiteral(
        "در صورت بروز هر گونه مشكل يا نمايش پيغام عدم موفقيت با واحد پشتيباني تماس حاصل فرماييد")};

} // namespace expected
