#pragma once

#include <QString>

#include <ostream>

// Lets GoogleTest show a QString as text in its failure messages; a long one is cut short
// so that a failure on a huge value stays readable.
inline void PrintTo(const QString &text, std::ostream *out)
{
    constexpr qsizetype kShown = 200;
    *out << '"' << text.left(kShown).toStdString() << '"';
    if (text.size() > kShown)
        *out << "... (" << text.size() << " characters)";
}
