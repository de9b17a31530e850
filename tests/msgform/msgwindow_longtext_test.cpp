// A message too long for the screen: a server's error text of thousands of characters.
#include "components/msgform/messagelabel.h"
#include "components/msgform/msgbutton.h"
#include "showhelpers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// An error text of `length` characters in words, as a server writes one, on one line.
QString serverError(int length)
{
    QString text = QStringLiteral("[FreeTDS][SQL Server]");
    for (int word = 0; text.size() < length; ++word)
        text += QStringLiteral(" Invalid column name 'Column%1'.").arg(word);
    text.truncate(length);
    return text;
}

// A path or a value the server quotes whole: one word with no place to break.
QString unbreakableToken(int length)
{
    return QStringLiteral("'") + QString(length - 2, QLatin1Char('X')) + QStringLiteral("'");
}

struct LongCase {
    const char *name;
    int length;
    bool screenCenter;
    bool screen640;
    bool oneToken = false;
};

void PrintTo(const LongCase &c, std::ostream *out)
{
    *out << c.name;
}

class LongError : public ::testing::TestWithParam<LongCase> {};

// Shown as the run shows a failure: the failure line, the server's text, the line number.
TEST_P(LongError, LiesWithinTheScreenWithItsButtonAndItsWholeTextReadable)
{
    const LongCase c = GetParam();
    const QString error = c.oneToken ? unbreakableToken(c.length) : serverError(c.length);
    TMsgForm form;
    form.setMsgPicType(TMsgPicType::Error);
    form.setScreenCenter(c.screenCenter);
    form.setScreen640(c.screen640);
    form.setLeftMsg(200);
    form.setTopMsg(100);
    form.setMessageList1({QString::fromUtf8("عمليات با موفقيت انجام نشد"),
                          QString::fromUtf8("خطا = ") + error, QString::fromUtf8("سطر = 3")});
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect shown;
    showAndExamine(
        form,
        [&](TShowMsgForm &window) {
            shown = window.frameGeometry();
            EXPECT_TRUE(screen.contains(shown))
                << shown.x() << "," << shown.y() << " " << shown.width() << " x " << shown.height();
            QPushButton *ok = window.button(0);
            const QRect button(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            EXPECT_TRUE(screen.contains(button));
            EXPECT_TRUE(window.geometry().contains(button));

            // The text wraps inside the window, beside the picture and above the buttons.
            QPlainTextEdit *text = window.wrappedText();
            ASSERT_TRUE(text->isVisible());
            EXPECT_FALSE(window.messageLabel()->isVisible());
            const QRect textBox = text->geometry();
            EXPECT_GE(textBox.left(), 0);
            EXPECT_LE(textBox.right(), window.findChild<QWidget *>("PanelImage")->x());
            EXPECT_LE(textBox.bottom(), window.findChild<QWidget *>("Panel1")->y());
            // No line is cut: the box never scrolls sideways, and every line of the wrapped
            // text lies within the part of the box it shows.
            EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
            EXPECT_EQ(text->horizontalScrollBar()->value(), 0);
            for (QTextBlock block = text->document()->begin(); block.isValid();
                 block = block.next()) {
                const QTextLayout *layout = block.layout();
                for (int i = 0; i < layout->lineCount(); ++i) {
                    const QTextLine line = layout->lineAt(i);
                    ASSERT_GE(line.x(), 0) << "block " << block.blockNumber() << " line " << i;
                    ASSERT_LE(line.x() + line.naturalTextWidth(), text->viewport()->width())
                        << "block " << block.blockNumber() << " line " << i;
                }
            }

            // The whole text is there, and can be selected and copied.
            EXPECT_TRUE(text->toPlainText().contains(error));
            text->selectAll();
            text->copy();
            EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(error));
        },
        ModalCloser::pressKey(Qt::Key_F2));
    EXPECT_EQ(form.Width(), shown.width());
    EXPECT_EQ(form.Height(), shown.height());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongError,
    ::testing::Values(LongCase{"TwoThousandCentredOnTheScreen", 2000, true, false},
                      LongCase{"HundredThousandCentredOnTheScreen", 100000, true, false},
                      LongCase{"TwoThousandIn640", 2000, true, true},
                      LongCase{"HundredThousandIn640", 100000, true, true},
                      LongCase{"TwoThousandAtLeftMsgTopMsg", 2000, false, false},
                      LongCase{"HundredThousandAtLeftMsgTopMsg", 100000, false, false},
                      LongCase{"TwoThousandAsOneWordCentred", 2000, true, false, true},
                      LongCase{"TwoThousandAsOneWordIn640", 2000, true, true, true},
                      LongCase{"HundredThousandAsOneWordAtLeftMsgTopMsg", 100000, false, false,
                               true}),
    [](const ::testing::TestParamInfo<LongCase> &info) { return info.param.name; });

TEST(LongError, AMessageThatFitsKeepsItsLabelAndItsSize)
{
    TMsgForm form;
    form.setScreen640(false);
    form.setMsgPicType(TMsgPicType::Error);
    form.setMessageList1({serverError(100)});
    showAndExamine(
        form,
        [](TShowMsgForm &window) {
            EXPECT_TRUE(window.messageLabel()->isVisible());
            EXPECT_FALSE(window.wrappedText()->isVisible());
            EXPECT_EQ(window.frameGeometry().width(), window.messageLabel()->width() + 53 + 20);
            EXPECT_EQ(window.frameGeometry().height(), 11 + 108);
        },
        ModalCloser::pressKey(Qt::Key_F2));
}

} // namespace
