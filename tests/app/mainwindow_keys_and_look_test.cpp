// The main window as a Windows user knows it: Return presses the focused button, and the
// panel has its raised outer and lowered inner bevel.
#include "app/tform1.h"
#include "components/msgform/tmsgform.h"
#include "tests/support/modalcloser.h"
#include "tests/support/qstringprint.h"

#include <QFrame>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(MainWindowKeys, ReturnOnTheFocusedHelpButtonShowsTheHelpAndNoButtonIsDefault)
{
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (QPushButton *button : {form.BitBtnSelectFile, form.BitBtnDo, form.BitBtn1, form.BitBtn2}) {
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
    }

    form.BitBtn1->setFocus();
    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    QTest::keyClick(form.BitBtn1, Qt::Key_Return);
    EXPECT_EQ(closer.seenClasses(), QStringList{QStringLiteral("TShowMsgForm")});
    EXPECT_TRUE(closer.unexpected().isEmpty());

    // Return on the exit button closes the window as a click does.
    form.BitBtn2->setFocus();
    QTest::keyClick(form.BitBtn2, Qt::Key_Enter);
    EXPECT_FALSE(form.isVisible());
}

TEST(MainWindowLook, PanelHasARaisedOuterAndALoweredInnerBevel)
{
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage image = form.Panel1->grab().toImage();
    const QPalette palette = form.Panel1->palette();
    const QRgb light = palette.color(QPalette::Light).rgb();
    const QRgb dark = palette.color(QPalette::Dark).rgb();
    ASSERT_NE(light, dark);
    const int mid = image.height() / 2;
    // Outer bevel (pixel 0): light on the left and top, dark on the right and bottom.
    EXPECT_EQ(image.pixel(0, mid), light);
    EXPECT_EQ(image.pixel(image.width() / 2, 0), light);
    EXPECT_EQ(image.pixel(image.width() - 1, mid), dark);
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() - 1), dark);
    // Inner bevel, after the outer one and a border of 2: the other way round.
    const int inner = 1 + 2;
    EXPECT_EQ(image.pixel(inner, mid), dark);
    EXPECT_EQ(image.pixel(image.width() - 1 - inner, mid), light);
    // Between them, the panel's own colour.
    EXPECT_EQ(image.pixel(1, mid), palette.color(QPalette::Button).rgb());
}
