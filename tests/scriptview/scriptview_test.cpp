#include "viewhelpers.h"

#include "tests/support/qstringprint.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QWheelEvent>

namespace {

QString numberedLines(int count)
{
    QString text;
    text.reserve(count * 14);
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    return text;
}

using ScriptViewTest = ViewFixture;

TEST_F(ScriptViewTest, StartsEmptyWithBothBars)
{
    EXPECT_EQ(view.lineCount(), 0);
    EXPECT_TRUE(view.verticalScrollBar()->isVisible());
    EXPECT_TRUE(view.horizontalScrollBar()->isVisible());
    view.clearFocus(); // no caret
    EXPECT_EQ(inkIn(viewport()->rect()), 0);
}

TEST_F(ScriptViewTest, TypingPastingAndDeletingChangeNothing)
{
    const QString text = QStringLiteral("SELECT 1\r\nGO\r\n");
    view.setPlainText(text);
    QApplication::clipboard()->setText(QStringLiteral("DROP TABLE T"));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier); // all of it selected
    QTest::keyClicks(&view, QStringLiteral("xyz"));
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Tab})
        QTest::keyClick(&view, key);
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::mouseClick(viewport(), Qt::MiddleButton, {}, view.cursorRect({0, 3}).center());
    EXPECT_EQ(view.script().sharedText(), text);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("SELECT 1\nGO"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("DROP TABLE T")); // not cut
}

TEST_F(ScriptViewTest, SelectsWithShiftKeysAndCopiesAcrossLines)
{
    view.setPlainText(QStringLiteral("select a,\r\n  b\r\nfrom t\r\n"));
    view.setFocus();
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, view.cursorRect({0, 7}).center());
    EXPECT_EQ(view.cursorPosition(), (TextPosition{0, 7}));
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view.cursorPosition(), (TextPosition{2, 1}));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a,\n  b\nf"));

    // Moving without Shift drops the selection.
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.cursorPosition(), (TextPosition{0, 0}));
    EXPECT_FALSE(view.hasSelection());
}

TEST_F(ScriptViewTest, SelectsWithTheMouseAndSelectsAll)
{
    view.setPlainText(QStringLiteral("select a,\n  b\nfrom t"));
    QTest::mousePress(viewport(), Qt::LeftButton, {}, view.cursorRect({0, 7}).center());
    QTest::mouseMove(viewport(), view.cursorRect({2, 4}).center());
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, view.cursorRect({2, 4}).center());
    EXPECT_EQ(view.selectedText(), QStringLiteral("a,\n  b\nfrom"));

    // Shift+click extends the selection from the same anchor.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      view.cursorRect({1, 2}).center());
    EXPECT_EQ(view.selectedText(), QStringLiteral("a,\n  "));

    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, view.cursorRect({2, 1}).center());
    EXPECT_EQ(view.selectedText(), QStringLiteral("from"));

    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.selectedText(), QStringLiteral("select a,\n  b\nfrom t"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("select a,\n  b\nfrom t"));
}

TEST_F(ScriptViewTest, ScrollsToTheLastLineOfSixHundredThousand)
{
    constexpr int kLines = 600000;
    view.setPlainText(numberedLines(kLines));
    ASSERT_EQ(view.lineCount(), kLines);
    const qsizetype visible = view.visibleLineCount();
    ASSERT_GT(visible, 5);

    // The wheel scrolls by lines; Page Down by a page.
    QWheelEvent wheel(QPointF(50, 50), viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &wheel);
    EXPECT_EQ(view.firstVisibleLine(), QApplication::wheelScrollLines());
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(view.cursorPosition().line, visible);

    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.cursorPosition(), (TextPosition{kLines - 1, 11}));
    EXPECT_EQ(view.firstVisibleLine(), kLines - visible);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    const QRect last = view.lineRect(kLines - 1);
    EXPECT_TRUE(viewport()->rect().contains(last)) << last.y();
    EXPECT_GT(inkIn(last), 0);
    EXPECT_EQ(view.line(kLines - 1), QStringLiteral("line 599999"));

    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.firstVisibleLine(), 0);
}

// "-- سلام" and "سلام --": Persian in a left-to-right line.
TEST_F(ScriptViewTest, PersianInsideALeftToRightLineReadsRightToLeft)
{
    const QString word = QString::fromUtf8("سلام");
    view.setPlainText(QStringLiteral("-- ") + word + QStringLiteral("\n") + word +
                      QStringLiteral(" --"));
    const auto x = [this](qsizetype line, qsizetype column) {
        return view.cursorRect({line, column}).x();
    };
    // The word reads right to left: each next letter stands further left ...
    EXPECT_GT(x(0, 4), x(0, 5));
    EXPECT_GT(x(0, 5), x(0, 6));
    // ... and after the dashes, which stay on the left.
    EXPECT_LT(x(0, 2), x(0, 6));
    // A line that starts with Persian still runs left to right: the word on the left, the
    // dashes and the line's end on the right.
    EXPECT_GT(x(1, 1), x(1, 2));
    EXPECT_GT(x(1, 7), x(1, 1));
    EXPECT_GT(x(1, 7), x(1, 5));

    EXPECT_GT(inkIn(view.lineRect(0)), 0);
    EXPECT_GT(inkIn(view.lineRect(1)), 0);
}

TEST_F(ScriptViewTest, HorizontalBarReachesTheEndOfTheLongestLine)
{
    QString text = numberedLines(1000);
    const QString longLine = QStringLiteral("INSERT INTO T VALUES (1, N'") +
                             QString::fromUtf8("عمليات با موفقيت انجام شد ").repeated(12) +
                             QStringLiteral("');");
    text += longLine + QStringLiteral("\r\n") + numberedLines(1000);
    view.setPlainText(text);
    QSignalSpy settled(&view, &ScriptView::contentWidthChanged);
    ASSERT_TRUE(view.contentWidthSettled() || settled.wait(10000));

    view.verticalScrollBar()->setValue(995);
    QScrollBar *bar = view.horizontalScrollBar();
    bar->setValue(bar->maximum());
    const QRect end = view.cursorRect({1000, longLine.size()});
    EXPECT_TRUE(viewport()->rect().contains(end.topLeft())) << end.x();
    // Nor does the bar run far past it.
    EXPECT_GT(end.x(), viewport()->width() * 2 / 3) << end.x();
}

TEST_F(ScriptViewTest, AVeryLongLineShowsAndScrollsToItsEnd)
{
    const QString piece =
        QStringLiteral("x = N'") + QString::fromUtf8("سلام") + QStringLiteral("', ");
    const QString longLine = piece.repeated(2000000 / piece.size());
    view.setPlainText(longLine + QStringLiteral("\nGO"));
    view.setFocus();
    EXPECT_GT(inkIn(view.lineRect(0)), 0);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.cursorPosition(), (TextPosition{0, longLine.size()}));
    const QRect end = view.cursorRect(view.cursorPosition());
    EXPECT_TRUE(viewport()->rect().contains(end.topLeft())) << end.x();
    EXPECT_GT(inkIn(view.lineRect(0)), 0);
    EXPECT_GT(view.horizontalScrollBar()->value(), 1000000);

    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
}

TEST_F(ScriptViewTest, ReplacingTheTextStartsAtTheTop)
{
    view.setPlainText(numberedLines(500));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_GT(view.firstVisibleLine(), 0);
    view.setPlainText(QStringLiteral("GO"));
    EXPECT_EQ(view.firstVisibleLine(), 0);
    EXPECT_EQ(view.cursorPosition(), (TextPosition{0, 0}));
    EXPECT_FALSE(view.hasSelection());
    view.clear();
    EXPECT_EQ(view.lineCount(), 0);
    view.clearFocus(); // no caret
    EXPECT_EQ(inkIn(viewport()->rect()), 0);
}

} // namespace
