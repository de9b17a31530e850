#pragma once

#include <QChar>

class QKeyEvent;

// The character a key press types, as the keystroke filter sees it, or a null QChar for a
// key that types none (arrows, Delete, Ctrl+Enter, the clipboard and undo shortcuts).
// Return gives carriage return, Backspace code 8, Escape code 27, Ctrl with a letter its
// control character; Persian and Arabic-Indic digits and U+066B come as ASCII.
QChar typedCharacter(const QKeyEvent &event);
