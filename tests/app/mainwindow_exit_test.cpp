// Closing the main window ends the program's event loop, also when the start-up hint cannot
// write the user's "do not show again" (no Options folder): the failed write is shown once,
// then the program ends, leaving no window behind.
#include "closeway.h"
#include "components/hint/tfrmhint.h"
#include "tests/support/modalcloser.h"
#include "tests/support/programfolderoverride.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class MainWindowExitWithTheHintTicked : public ::testing::TestWithParam<CloseWay> {};

TEST_P(MainWindowExitWithTheHintTicked, ReportsTheFailedWriteOnceAndEndsTheEventLoop)
{
    QTemporaryDir folder; // holds no Options folder
    ASSERT_TRUE(folder.isValid());
    const ProgramFolderOverride programFolder(folder.path());
    TForm1 form;
    TfrmHint hint;
    form.setHintPopup(&hint);

    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return)); // the failed write
    bool acted = false;
    QTimer::singleShot(0, &form, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return hint.isVisible(); })) << "no start-up hint";
        hint.CheckBox1->setChecked(true);
        form.activateWindow(); // Esc acts in the active window, as a user's key would
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        acted = true;
        GetParam().act(form);
    });
    EXPECT_EQ(runUntilTheLoopEnds(form, 60000), 0) << "the loop did not end";

    EXPECT_TRUE(acted);
    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    ASSERT_EQ(closer.seenTexts().size(), 1);
    EXPECT_TRUE(closer.seenTexts().at(0).startsWith(QStringLiteral("Unable to write to ")));
    EXPECT_TRUE(closer.seenTexts().at(0).endsWith(QStringLiteral("Options/Hint.INI")));
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(hint.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MainWindowExitWithTheHintTicked,
    ::testing::Values(CloseWay{"ExitButton",
                               [](TForm1 &f) { QTest::mouseClick(f.BitBtn2, Qt::LeftButton); }},
                      CloseWay{"Esc",
                               [](TForm1 &f) {
                                   f.BitBtn1->setFocus();
                                   QTest::keyClick(f.BitBtn1, Qt::Key_Escape);
                               }},
                      CloseWay{"CloseBox", [](TForm1 &f) { f.windowHandle()->close(); }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
