#include "components/numedit/keycharacter.h"

#include "components/numedit/numbertext.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace {

// Clipboard, select-all and undo keep working: they are edit commands, not characters.
bool isEditCommand(const QKeyEvent &event)
{
    for (const auto command : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                               QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo}) {
        if (event.matches(command))
            return true;
    }
    return false;
}

} // namespace

QChar typedCharacter(const QKeyEvent &event)
{
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ctrl ? QChar() : QChar(13); // Ctrl+Enter opens the calculator pad
    case Qt::Key_Backspace:
        return ctrl ? QChar() : QChar(8);
    case Qt::Key_Escape:
        return QChar(27);
    default:
        break;
    }
    if (isEditCommand(event))
        return QChar();
    if (ctrl && !(event.modifiers() & Qt::AltModifier) && event.key() >= Qt::Key_A &&
        event.key() <= Qt::Key_Z)
        return QChar(char16_t(event.key() - Qt::Key_A + 1));
    const QString text = event.text();
    // Delete and other keys may carry a control code as text; they type nothing.
    if (text.size() != 1 || text.front().category() == QChar::Other_Control)
        return QChar();
    return numbertext::toAsciiDigit(text.front());
}
