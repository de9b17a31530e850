// Typing and pasting into a real numeric edit box: the keystroke filter, the change handler
// with its reformatting and rejection, the caret, the sign range and Persian digits.
#include "editwindow.h"

#include "tests/support/modalcloser.h"
#include "toolkit/failure.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

namespace {

using enum TRangeType;
using enum TEditKind;
using enum TEditKindStr;

constexpr int kEnd = -1;

struct TypingCase {
    const char *name;
    TEditKind kind;
    TEditKindStr kindStr;
    TRangeType range;
    const char *start;
    int startCaret;
    const char16_t *keys;
    const char *text;
    int caret;
    int errors;
    double number;
};

class Typing : public EditWindow {};

TEST_F(Typing, KeepsTheTextAWellFormedNumber)
{
    const TypingCase cases[] = {
        {"digits 1 to 5", kFloat, Comma, rtPositive, "0", kEnd, u"12345", "12,345", kEnd, 0, 12345},
        {"a trailing point stays", kFloat, Comma, rtPositive, "0", kEnd, u"1.", "1.", kEnd, 0, 1},
        {"1.5 is formatted", kFloat, Comma, rtPositive, "0", kEnd, u"1.5", "1.5", kEnd, 0, 1.5},
        {"1.50 stays as typed", kFloat, Comma, rtPositive, "0", kEnd, u"1.50", "1.50", kEnd, 0,
         1.5},
        {"1.505 is formatted", kFloat, Comma, rtPositive, "0", kEnd, u"1.505", "1.505", kEnd, 0,
         1.505},
        {"grouping after a point", kFloat, Comma, rtPositive, "0", kEnd, u"1234.5", "1,234.5", kEnd,
         0, 1234.5},
        {"a digit in the middle", kFloat, Comma, rtPositive, "12,345", 1, u"9", "192,345", 2, 0,
         192345},
        {"a digit that adds a separator", kFloat, Comma, rtPositive, "123", 0, u"4", "4,123", 2, 0,
         4123},
        {"minus not at the start", kFloat, Comma, rtAll, "12", kEnd, u"-", "12", kEnd, 1, 12},
        {"minus in the positive range", kFloat, Comma, rtPositive, "12", 0, u"-", "12", 0, 1, 12},
        {"a second minus", kFloat, Comma, rtAll, "-5", 0, u"-", "-5", 0, 1, -5},
        {"minus then a digit", kFloat, Comma, rtAll, "", kEnd, u"-5", "-5", kEnd, 0, -5},
        {"a lone minus stays", kFloat, Comma, rtAll, "", kEnd, u"-", "-", kEnd, 0, 0},
        {"5 in the negative range", kFloat, Comma, rtNegative, "", kEnd, u"5", "-5", kEnd, 0, -5},
        {"digits in the negative range", kFloat, Comma, rtNegative, "0", kEnd, u"1234", "-1,234",
         kEnd, 0, -1234},
        {"a point in whole numbers", kInteger, Comma, rtPositive, "12", kEnd, u".", "12", kEnd, 1,
         12},
        {"a second point", kFloat, Comma, rtPositive, "1.5", kEnd, u".", "1.5", kEnd, 1, 1.5},
        {"backspace to empty", kFloat, Comma, rtPositive, "7", kEnd, u"\b", "", kEnd, 0, 0},
        {"backspace over a digit", kFloat, Comma, rtPositive, "12,345", kEnd, u"\b", "1,234", kEnd,
         0, 1234},
        {"letters, blank, comma, plus, escape", kFloat, Comma, rtAll, "12", kEnd, u"a ,+\x1b", "12",
         kEnd, 5, 12},
        {"no separators", kFloat, NoComma, rtPositive, "0", kEnd, u"1234567", "1234567", kEnd, 0,
         1234567},
        {"whole numbers", kInteger, Comma, rtPositive, "0", kEnd, u"98765", "98,765", kEnd, 0,
         98765},
        {"fourteen characters at most", kFloat, Comma, rtPositive, "0", kEnd, u"123456789012",
         "12,345,678,901", kEnd, 1, 12345678901},
        {"Enter with nowhere to go", kFloat, Comma, rtPositive, "12", kEnd, u"\r", "12", kEnd, 0,
         12},
        {"Persian digits", kFloat, Comma, rtPositive, "0", kEnd,
         u"\u06F1\u06F2\u06F3\u06F4\u06F5\u06F6\u06F7\u06F8\u06F9\u06F0", "1,234,567,890", kEnd, 0,
         1234567890},
        {"Persian decimal separator", kFloat, Comma, rtPositive, "0", kEnd, u"\u06F1\u066B\u06F5",
         "1.5", kEnd, 0, 1.5},
        {"Arabic-Indic digits", kFloat, Comma, rtPositive, "0", kEnd, u"\u0661\u0662\u0663\u0664",
         "1,234", kEnd, 0, 1234},
        {"Persian decimal separator in whole numbers", kInteger, Comma, rtPositive, "12", kEnd,
         u"\u066B", "12", kEnd, 1, 12},
        {"Arabic thousands separator", kFloat, Comma, rtPositive, "12", kEnd, u"\u066C", "12", kEnd,
         1, 12},
    };
    for (const TypingCase &c : cases) {
        SCOPED_TRACE(c.name);
        TFEdit *edit = placeEdit();
        edit->setKind(c.kind);
        edit->setKindStr(c.kindStr);
        edit->setRangeType(c.range);
        edit->setText(QString::fromUtf8(c.start));
        edit->setCursorPosition(c.startCaret == kEnd ? int(edit->text().size()) : c.startCaret);
        edit->setFocus();
        QSignalSpy errors(edit, &TFEdit::inputError);

        typeKeys(edit, c.keys);

        EXPECT_EQ(edit->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(edit->cursorPosition(), c.caret == kEnd ? int(edit->text().size()) : c.caret);
        EXPECT_EQ(errors.count(), c.errors);
        EXPECT_DOUBLE_EQ(edit->GetNumber(), c.number);
        EXPECT_DOUBLE_EQ(edit->FText(), c.number);
        delete edit;
    }
}

struct PasteCase {
    const char *name;
    const char *start;
    const char16_t *pasted;
    const char *text;
    int errors;
};

TEST_F(Typing, PastedTextIsCheckedAsAWhole)
{
    const PasteCase cases[] = {
        {"two points go back to the text before", "12.5", u"1.2", "12.5", 1},
        {"two signs go back to the text before", "-5", u"-3", "-5", 1},
        {"a number is formatted", "0", u"1234567", "1,234,567", 0},
        {"Persian digits become ASCII", "0", u"\u06F1\u06F2\u06F3\u06F4", "1,234", 0},
        {"too long for the box", "0", u"123456789012345", "0", 1},
    };
    for (const PasteCase &c : cases) {
        SCOPED_TRACE(c.name);
        TFEdit *edit = placeEdit();
        edit->setRangeType(TRangeType::rtAll);
        edit->setText(QString::fromUtf8(c.start));
        edit->setFocus();
        QGuiApplication::clipboard()->setText(QString::fromUtf16(c.pasted));
        QSignalSpy errors(edit, &TFEdit::inputError);

        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);

        EXPECT_EQ(edit->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(errors.count(), c.errors);
        delete edit;
    }
}

TEST_F(Typing, ControlCharactersAreRefusedButEditCommandsWork)
{
    TFEdit *edit = placeEdit();
    edit->setText(QStringLiteral("1234"));
    edit->setFocus();
    QSignalSpy errors(edit, &TFEdit::inputError);

    QTest::keyClick(edit, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(edit->text(), QStringLiteral("1,234"));

    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier); // select all
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1,234"));
    QTest::keyClick(edit, '9'); // replaces the selection
    EXPECT_EQ(edit->text(), QStringLiteral("9"));
    EXPECT_EQ(errors.count(), 1);
}

TEST_F(Typing, AKeyPressHandlerSeesAndMayReplaceTheCharacter)
{
    TFEdit *edit = placeEdit();
    edit->setText(QStringLiteral("1"));
    QString seen;
    QObject::connect(edit, &TFEdit::keyPressed, edit, [&seen](QChar &key) {
        seen += key;
        if (key == QLatin1Char('2'))
            key = QLatin1Char('7');
    });
    typeKeys(edit, u"\u06F32");
    EXPECT_EQ(seen, QStringLiteral("32")); // the Persian three arrives as "3"
    EXPECT_EQ(edit->text(), QStringLiteral("137"));
}

TEST_F(Typing, AFailingHandlerReachesTheErrorBoxAndTheBoxGoesOn)
{
    TFEdit *edit = placeEdit();
    edit->setText(QStringLiteral("1"));
    edit->setFocus();
    QObject::connect(edit, &TFEdit::inputError, edit,
                     [] { throw toolkit::Failure(QStringLiteral("refusal handler failed")); });
    QObject::connect(edit, &TFEdit::keyPressed, edit, [](QChar &key) {
        if (key == QLatin1Char('7'))
            throw toolkit::Failure(QStringLiteral("key handler failed"));
    });
    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    closer.then(ModalCloser::pressKey(Qt::Key_Return));

    QTest::keyClick(edit, 'a');
    QTest::keyClick(edit, '7'); // dropped: its handler failed
    QTest::keyClick(edit, '5');

    EXPECT_EQ(closer.seenTexts(), QStringList({QStringLiteral("refusal handler failed"),
                                               QStringLiteral("key handler failed")}));
    EXPECT_TRUE(closer.unexpected().isEmpty());
    EXPECT_EQ(edit->text(), QStringLiteral("15"));
}

} // namespace
