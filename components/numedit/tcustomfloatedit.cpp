#include "components/numedit/tcustomfloatedit.h"

#include "components/numedit/keycharacter.h"
#include "components/numedit/numberrules.h"
#include "components/numedit/numbertext.h"
#include "toolkit/guardedapplication.h"
#include "toolkit/uifont.h"

#include <QKeyEvent>

namespace {

// "Karnevo-s" where it is installed; otherwise the window font's families, in its order.
QFont numberFont()
{
    QFont font;
    font.setFamilies(QStringList{QStringLiteral("Karnevo-s")} + toolkit::uiFont().families());
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

int keyOf(QChar c)
{
    if (c == numberrules::kBackspace)
        return Qt::Key_Backspace;
    if (c == numberrules::kCarriageReturn)
        return Qt::Key_Return;
    return Qt::Key_unknown;
}

} // namespace

TCustomFloatEdit::TCustomFloatEdit(QWidget *parent) : QLineEdit(parent)
{
    // The limit is ours (MaxLength): QLineEdit's own would also cut texts the program writes.
    QLineEdit::setMaxLength(32767);
    connect(this, &QLineEdit::textChanged, this, &TCustomFloatEdit::onTextChanged);
    SetNumber(0);
    m_decimalsAllowed = false;
    m_rangeType = TRangeType::rtPositive;
    setFont(numberFont());
    m_maxLength = 14;
    resize(width(), 24);
}

double TCustomFloatEdit::GetNumber() const
{
    return numbertext::ParseNumber(text());
}

void TCustomFloatEdit::SetNumber(double value)
{
    setText(numbertext::generalText(value));
    Reformat();
}

void TCustomFloatEdit::Reformat()
{
    if (!parentWidget())
        return;
    replaceTextKeepingCaret(
        numbertext::displayText(GetNumber(), m_decimalsAllowed, m_showSeprator));
}

void TCustomFloatEdit::RejectInput()
{
    // A refused character leaves the text as it is, and the caret where it was.
    if (text() != m_savedText)
        replaceTextKeepingCaret(m_savedText);
    emit inputError();
}

void TCustomFloatEdit::replaceTextKeepingCaret(const QString &newText)
{
    const int caret = cursorPosition();
    const qsizetype length = text().size();
    setText(newText); // runs the change handler again
    const qsizetype newLength = text().size();
    setCursorPosition(int(std::clamp<qsizetype>(caret + (newLength - length), 0, newLength)));
}

void TCustomFloatEdit::setShowSeprator(bool value)
{
    m_showSeprator = value;
    if (numberrules::keepsTextOnSeparatorChange(text(), m_noDelZero))
        return;
    Reformat();
}

void TCustomFloatEdit::SetDecimalsAllowed(bool value)
{
    if (value == m_decimalsAllowed)
        return;
    m_decimalsAllowed = value;
    if (!value)
        Reformat();
}

void TCustomFloatEdit::setRangeType(TRangeType value)
{
    const bool flips = value != m_rangeType && value != TRangeType::rtAll;
    // Stored first, so that the change handler judges the negated number by the new range.
    m_rangeType = value;
    if (flips)
        SetNumber(-GetNumber());
}

void TCustomFloatEdit::onTextChanged()
{
    toolkit::GuardedApplication::guarded([this] { Change(); });
}

void TCustomFloatEdit::Change()
{
    const QString current = text();
    const QString ascii = numbertext::toAsciiDigits(current);
    // isModified() tells a person's edit (typing, paste, drop) from a text the program set.
    const bool tooLong = isModified() && ascii.size() > m_maxLength;
    if (numberrules::breaksNumberRules(ascii) || tooLong) {
        RejectInput();
        return;
    }
    if (ascii != current) { // pasted Persian digits: the text holds ASCII only
        const int caret = cursorPosition();
        setText(ascii);
        setCursorPosition(caret);
        return;
    }
    if (numberrules::wantsReformat(current)) {
        if (GetNumber() > 0 && m_rangeType == TRangeType::rtNegative) {
            SetNumber(-GetNumber());
            setCursorPosition(int(text().size()));
        }
        Reformat();
    }
    m_savedText = text();
    emit changed();
}

void TCustomFloatEdit::KeyPress(QChar &key)
{
    m_savedText = text();
    const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    if (!numberrules::acceptsCharacter(key, m_rangeType, m_decimalsAllowed, caret)) {
        key = QChar();
        RejectInput();
        return;
    }
    emit keyPressed(key);
}

void TCustomFloatEdit::keyPressEvent(QKeyEvent *event)
{
    const QChar typed = typedCharacter(*event);
    if (typed.isNull()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar key = typed;
    if (!toolkit::GuardedApplication::guarded([&] { KeyPress(key); }) || key.isNull()) {
        // A refused control character (Escape, say) still reaches the window, so that a
        // dialog's Esc works; a refused printable one is dropped.
        event->setAccepted(!(typed.category() == QChar::Other_Control &&
                             typed != numberrules::kBackspace &&
                             typed != numberrules::kCarriageReturn));
        return;
    }
    if (key == typed && event->text() == QString(typed)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The character differs from the key's own text (a Persian digit, or one a keyPressed
    // handler put in its place): the base inserts the character itself.
    QKeyEvent replaced(QEvent::KeyPress, keyOf(key), Qt::NoModifier, QString(key));
    QLineEdit::keyPressEvent(&replaced);
    event->setAccepted(replaced.isAccepted());
}
