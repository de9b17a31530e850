#include "toolkit/systemcolors.h"

#include <QApplication>
#include <QPalette>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace toolkit {

namespace {
#ifdef Q_OS_WIN
QColor fromColorRef(DWORD color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}
#endif
} // namespace

QColor activeCaptionColor()
{
#ifdef Q_OS_WIN
    return fromColorRef(GetSysColor(COLOR_ACTIVECAPTION));
#else
    // No caption colour outside Windows: the selection colour plays the same part.
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
#endif
}

QColor windowColor()
{
#ifdef Q_OS_WIN
    return fromColorRef(GetSysColor(COLOR_WINDOW));
#else
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
#endif
}

QColor windowTextColor()
{
#ifdef Q_OS_WIN
    return fromColorRef(GetSysColor(COLOR_WINDOWTEXT));
#else
    return QApplication::palette().color(QPalette::Active, QPalette::Text);
#endif
}

} // namespace toolkit
