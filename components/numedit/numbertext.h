#pragma once

#include <QChar>
#include <QString>

// The number text rules shared by the numeric edit box and the calculator pad. The text
// always uses "." as the decimal point and "," as the thousands separator, whatever the
// machine's locale; a minus sign may only stand first.
namespace numbertext {

// The number a text stands for: "," is ignored, every character other than "-", "." and
// the digits "0" to "9" is dropped, and what is left is read as a decimal number. Text that
// does not read as one (nothing left, a lone "-", two points, a "-" not first) gives 0.
double ParseNumber(const QString &text);

// True when the text, without its ",", reads as a number by the rules of ParseNumber with
// nothing dropped.
bool isNumberText(const QString &text);

// The number in general decimal notation: up to 15 significant digits, no trailing zeros,
// "." as the decimal point and never an exponent, so that ParseNumber reads it back.
// A value that is not finite gives "0".
QString generalText(double value);

// The number in the display format of the edit box: rounded to whole numbers, or to at most
// seven decimals without trailing zeros and with at least one integer digit; grouped by
// thousands with "," when `separators`; a value that is zero at that precision is "0".
QString displayText(double value, bool decimals, bool separators);

// Persian (U+06F0..U+06F9) and Arabic-Indic (U+0660..U+0669) digits as "0".."9", and the
// Arabic decimal separator U+066B as "."; any other character unchanged.
QChar toAsciiDigit(QChar c);
QString toAsciiDigits(const QString &text);

} // namespace numbertext
