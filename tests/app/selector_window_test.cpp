#include "app/startupwindows.h"
#include "components/lookup/tdblookupcomboboxtnc.h"
#include "connection/dbtable.h"
#include "startupfixture.h"
#include "tests/support/modalcloser.h"
#include "toolkit/datasource.h"
#include "toolkit/dbtext.h"
#include "toolkit/systemcolors.h"

#include <QTest>
#include <gtest/gtest.h>

using SelectorWindow = StartupFixture;

namespace {
// A key as the desktop delivers it: to the open list, else to the focused control.
void pressKey(Qt::Key key)
{
    QTest::keyClick(static_cast<QWidget *>(nullptr), key);
}
} // namespace

TEST_F(SelectorWindow, ShowsTheDefaultCompanyAndTheKeyboardChoosesAnother)
{
    writeSetupFile(QString::fromLatin1(kLogin), QString::fromLatin1(kPassword));
    QFile defAlias(QDir(folder.path()).filePath(QStringLiteral("DefAlias.dat")));
    ASSERT_TRUE(defAlias.open(QIODevice::WriteOnly));
    defAlias.write("2\r\n");
    defAlias.close();

    ModalCloser closer;
    auto form = startMainWindow();
    ASSERT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    TDbLookupComboBoxTnc *selector = form->DbLookupComboBoxTnc1;
    EXPECT_EQ(selector->ListSource(), form->DataSource1);
    EXPECT_EQ(selector->ListSourceShow(), form->DataSource1);
    EXPECT_EQ(form->DataSource1->dataSet(), form->ADOTable1);

    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(selector->hasFocus());
    // The selector has the focus from the start, so the overlay wears the focus colours.
    EXPECT_EQ(selector->OverlayPanel->palette().color(QPalette::Window),
              toolkit::activeCaptionColor());
    EXPECT_EQ(selector->OverlayText->palette().color(QPalette::WindowText), QColor(Qt::white));
    const QPoint corner = selector->OverlayPanel->geometry().topLeft() + QPoint(1, 1);
    EXPECT_EQ(selector->grab().toImage().pixelColor(corner), toolkit::activeCaptionColor());
    EXPECT_TRUE(selector->OverlayText->isVisible());
    EXPECT_EQ(selector->OverlayText->text(), QString::fromUtf8("شرکت دو"));
    EXPECT_EQ(form->ADOTable1->fieldText(QStringLiteral("DatabaseNames")),
              QStringLiteral("Company2"));

    pressKey(Qt::Key_Up); // chooses the previous company and opens the list
    EXPECT_TRUE(selector->ListVisible());
    EXPECT_EQ(form->ADOTable1->fieldText(QStringLiteral("DatabaseNames")),
              QStringLiteral("Company1"));
    pressKey(Qt::Key_Return);
    EXPECT_FALSE(selector->ListVisible());
    EXPECT_TRUE(selector->hasFocus());
    EXPECT_EQ(form->ADOTable1->fieldText(QStringLiteral("DatabaseNames")),
              QStringLiteral("Company1"));
    EXPECT_EQ(selector->OverlayText->text(), QString::fromUtf8("شرکت یک"));

    // In the open list the keys move the highlight; Enter chooses it.
    pressKey(Qt::Key_Down);
    ASSERT_TRUE(selector->ListVisible());
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Return);
    EXPECT_EQ(form->ADOTable1->fieldText(QStringLiteral("DatabaseNames")),
              QStringLiteral("Company2"));
    EXPECT_EQ(selector->OverlayText->text(), QString::fromUtf8("شرکت دو"));

    // Esc with the list closed still reaches the window's exit button.
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}
