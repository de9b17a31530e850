#include "app/startupwindows.h"
#include "closeway.h"
#include "components/msgform/tmsgform.h"
#include "components/scriptview/scriptview.h"
#include "expectedtexts.h"
#include "tests/support/modalcloser.h"
#include "tests/support/qstringprint.h"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(MainWindow, ControlsStandWhereTheLayoutPutsThem)
{
    TForm1 form;
    EXPECT_EQ(form.objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(form.size(), QSize(425, 278));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()); // fixed size
    EXPECT_TRUE(form.windowTitle().isEmpty());
    EXPECT_EQ(form.layoutDirection(), Qt::RightToLeft);

    struct Expected {
        QWidget *widget;
        QRect geometry;
    } const table[] = {
        {form.StatusBar1, {0, 259, 425, 19}},
        {form.ProgressBar1, {-1, 261, 402, 17}},
        {form.Panel1, {0, 0, 425, 220}},
        {form.Memo1, {7, 35, 410, 176}},
        {form.DbLookupComboBoxTnc1, {7, 6, 284, 21}},
        {form.BitBtnSelectFile, {338, 226, 75, 25}},
        {form.BitBtnDo, {263, 226, 75, 25}},
        {form.BitBtn1, {188, 226, 75, 25}},
        {form.BitBtn2, {113, 226, 75, 25}},
    };
    for (const Expected &e : table)
        EXPECT_EQ(e.widget->geometry(), e.geometry) << e.widget->objectName().toStdString();

    // The label sizes itself to its text and keeps its right edge at 409.
    EXPECT_EQ(form.Label1->geometry().right(), 301 + 108 - 1);
    EXPECT_EQ(form.Label1->y(), 8);
    EXPECT_EQ(form.Label1->text(), expected::label1);

    EXPECT_EQ(form.BitBtnSelectFile->text(), expected::selectFileCaption);
    EXPECT_EQ(form.BitBtnDo->text(), expected::runCaption);
    EXPECT_EQ(form.BitBtn1->text(), expected::helpCaption);
    EXPECT_EQ(form.BitBtn2->text(), expected::exitCaption);
}

TEST(MainWindow, StartsIdleWithTheRunButtonDisabled)
{
    TForm1 form;
    EXPECT_FALSE(form.BitBtnDo->isEnabled());
    EXPECT_TRUE(form.BitBtnSelectFile->isEnabled());
    EXPECT_TRUE(form.ProgressBar1->isHidden());
    EXPECT_EQ(form.ProgressBar1->minimum(), 0);
    EXPECT_EQ(form.ProgressBar1->maximum(), 100);
    EXPECT_TRUE(form.Memo1->isReadOnly());
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
    EXPECT_EQ(form.Memo1->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.Memo1->lineCount(), 0);
    EXPECT_EQ(form.Memo1->font().pixelSize(), 11);
    EXPECT_EQ(form.Memo1->focusPolicy() & Qt::TabFocus, 0);
    for (QPushButton *button : {form.BitBtnSelectFile, form.BitBtnDo, form.BitBtn1, form.BitBtn2}) {
        EXPECT_FALSE(button->isDefault());
        EXPECT_TRUE(button->icon().isNull());
    }
    EXPECT_EQ(form.font().pixelSize(), 11);
}

TEST(MainWindow, TabOrderRunsFromTheSelectorThroughTheButtons)
{
    TForm1 form;
    form.show();
    const QList<QWidget *> expected{form.DbLookupComboBoxTnc1, form.BitBtnSelectFile, form.BitBtnDo,
                                    form.BitBtn1, form.BitBtn2};
    // The disabled run button is skipped by Tab, but stands in the chain.
    QList<QWidget *> chain;
    for (QWidget *x = form.DbLookupComboBoxTnc1; chain.size() < 5; x = x->nextInFocusChain()) {
        if (expected.contains(x))
            chain.append(x);
    }
    EXPECT_EQ(chain, expected);
}

class MainWindowCloses : public ::testing::TestWithParam<CloseWay> {};

TEST_P(MainWindowCloses, AndTheEventLoopEnds)
{
    TForm1 form;
    bool acted = false;
    QTimer::singleShot(0, &form, [&] {
        form.activateWindow(); // Esc acts in the active window, as a user's key would
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        acted = true;
        GetParam().act(form);
    });
    EXPECT_EQ(runUntilTheLoopEnds(form, 5000), 0);
    EXPECT_TRUE(acted);
    EXPECT_FALSE(form.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MainWindowCloses,
    ::testing::Values(CloseWay{"EscOnTheSelector",
                               [](TForm1 &f) {
                                   f.DbLookupComboBoxTnc1->setFocus();
                                   QTest::keyClick(f.DbLookupComboBoxTnc1, Qt::Key_Escape);
                               }},
                      CloseWay{"EscOnAButton",
                               [](TForm1 &f) {
                                   f.BitBtn1->setFocus();
                                   QTest::keyClick(f.BitBtn1, Qt::Key_Escape);
                               }},
                      CloseWay{"EscOnTheScriptView",
                               [](TForm1 &f) {
                                   f.Memo1->setFocus();
                                   QTest::keyClick(f.Memo1, Qt::Key_Escape);
                               }},
                      CloseWay{"ExitButton",
                               [](TForm1 &f) { QTest::mouseClick(f.BitBtn2, Qt::LeftButton); }},
                      CloseWay{"CloseBox", [](TForm1 &f) { f.close(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MainWindow, HelpButtonShowsTheSixHelpLinesAndChangesNothing)
{
    TForm1 form;
    form.show();
    form.Memo1->setPlainText(QStringLiteral("SELECT 1;"));
    ModalCloser closer;
    QString shownCaption;
    const auto readAndClose = [&shownCaption](QWidget *modal) {
        auto *label = modal->findChild<QWidget *>(QStringLiteral("MsgLabel"));
        ASSERT_NE(label, nullptr);
        shownCaption = label->property("caption").toString();
        QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
    };
    closer.then(readAndClose);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);

    const QString expected = expected::helpLines.join(QLatin1Char('\r')) + QLatin1Char('\r');
    EXPECT_EQ(shownCaption, expected);
    EXPECT_EQ(closer.seenClasses(), QStringList{QStringLiteral("TShowMsgForm")});
    EXPECT_EQ(form.MsgFormHelp->ModalResult(), 1);
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("SELECT 1;"));
    EXPECT_FALSE(form.BitBtnDo->isEnabled());
    EXPECT_TRUE(form.isVisible());
}

TEST(MainWindow, MessageComponentsAreConfiguredAsTheWindowNeedsThem)
{
    TForm1 form;
    struct Expected {
        TMsgForm *form;
        TAlignment alignment;
        TMsgPicType picture;
        QStringList list1;
        QStringList list2;
    } const table[] = {
        {form.MsgForm1,
         TAlignment::taLeftJustify,
         TMsgPicType::Information,
         {expected::successLine},
         {}},
        {form.MsgForm2,
         TAlignment::taLeftJustify,
         TMsgPicType::Error,
         {expected::failureLine, {}, {}, {}, {}, {}},
         {expected::noFileLine}},
        {form.MsgFormHelp,
         TAlignment::taRightJustify,
         TMsgPicType::Information,
         expected::helpLines,
         {}},
    };
    for (const Expected &e : table) {
        SCOPED_TRACE(e.form->objectName().toStdString());
        EXPECT_EQ(e.form->Alignment(), e.alignment);
        EXPECT_EQ(e.form->MsgPicType(), e.picture);
        EXPECT_EQ(e.form->MessageList1(), e.list1);
        EXPECT_EQ(e.form->MessageList2(), e.list2);
        EXPECT_TRUE(e.form->MessageList3().isEmpty());
        EXPECT_TRUE(e.form->MessageList4().isEmpty());
        EXPECT_TRUE(e.form->ScreenCenter());
        EXPECT_TRUE(e.form->DefaultSet());
        EXPECT_FALSE(e.form->Screen640());
        EXPECT_FALSE(e.form->MainFormCenter());
        EXPECT_EQ(e.form->TopMsg(), 100);
        EXPECT_EQ(e.form->LeftMsg(), 200);
        EXPECT_EQ(e.form->Height(), 120);
        EXPECT_EQ(e.form->Width(), 320);
        EXPECT_EQ(e.form->MsgBtn(), TMsgBtn::Ok);
        EXPECT_EQ(e.form->MessageIndex(), TMsgIndex::Msg1);
        EXPECT_EQ(e.form->Font().pixelSize(), 11);
        EXPECT_TRUE(e.form->Title().isEmpty());
    }
}

TEST(MainWindow, OpensCentredOnTheDesktop)
{
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((form.frameGeometry().center() - screenCentre).manhattanLength(), 2);
}
