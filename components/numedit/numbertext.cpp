#include "components/numedit/numbertext.h"

#include <QRegularExpression>

#include <cmath>

namespace numbertext {

namespace {

// A plain decimal number: an optional leading "-", digits with at most one ".", at least one
// digit. QString::toDouble reads it in the C locale whatever the machine's locale.
bool isPlainNumber(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    return plain.match(text).hasMatch();
}

// The magnitude of a finite value as its 15 significant decimal digits and the power of ten
// of the first one. Reading the binary value at 15 digits first keeps 1.005 from rounding
// as 1.00499999999999989... would.
struct SignificantDigits {
    QString digits; // exactly 15 digits
    int exponent = 0;
};

SignificantDigits significantDigits(double magnitude)
{
    const QString scientific = QString::number(magnitude, 'e', 14); // "d.dddddddddddddde+XX"
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    SignificantDigits result;
    result.digits = scientific.left(1) + scientific.mid(2, e - 2);
    result.exponent = scientific.mid(e + 1).toInt();
    return result;
}

// Adds one to a string of decimal digits ("" counts as 0).
QString incremented(QString digits)
{
    qsizetype i = digits.size() - 1;
    for (; i >= 0; --i) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
    }
    return QLatin1Char('1') + digits;
}

// The magnitude times 10^decimals, rounded half away from zero, as a digit string without
// leading zeros ("0" for zero).
QString scaledDigits(double magnitude, int decimals)
{
    const SignificantDigits sd = significantDigits(magnitude);
    const int shift = sd.exponent - 14 + decimals;
    QString scaled;
    if (shift >= 0) {
        scaled = sd.digits + QString(shift, QLatin1Char('0'));
    } else {
        const int cut = -shift;
        if (cut <= 15) {
            scaled = sd.digits.left(15 - cut);
            if (sd.digits[15 - cut] >= QLatin1Char('5'))
                scaled = incremented(scaled);
        }
    }
    qsizetype firstNonZero = 0;
    while (firstNonZero < scaled.size() && scaled[firstNonZero] == QLatin1Char('0'))
        ++firstNonZero;
    scaled = scaled.mid(firstNonZero);
    return scaled.isEmpty() ? QStringLiteral("0") : scaled;
}

QString grouped(const QString &integerDigits)
{
    QString result;
    const qsizetype n = integerDigits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            result += QLatin1Char(',');
        result += integerDigits[i];
    }
    return result;
}

// The magnitude with at most `decimals` decimals, trailing zeros dropped; "0" when it is
// zero at that precision.
QString fixedText(double value, int decimals, bool separators)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const QString scaled = scaledDigits(std::fabs(value), decimals);
    if (scaled == QLatin1String("0"))
        return scaled;
    QString integerPart =
        scaled.size() > decimals ? scaled.left(scaled.size() - decimals) : QStringLiteral("0");
    QString fraction = scaled.right(std::min<qsizetype>(decimals, scaled.size()));
    fraction = QString(decimals - fraction.size(), QLatin1Char('0')) + fraction;
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (separators)
        integerPart = grouped(integerPart);
    QString text = value < 0 ? QStringLiteral("-") : QString();
    text += integerPart;
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return text;
}

} // namespace

double ParseNumber(const QString &text)
{
    QString number = text;
    number.remove(QLatin1Char(','));
    if (number.isEmpty())
        return 0;
    QString kept;
    for (const QChar c : number) {
        if (c == QLatin1Char('-') || c == QLatin1Char('.') ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            kept += c;
    }
    if (!isPlainNumber(kept))
        return 0;
    bool ok = false;
    const double value = kept.toDouble(&ok);
    return ok ? value : 0;
}

bool isNumberText(const QString &text)
{
    QString number = text;
    number.remove(QLatin1Char(','));
    return isPlainNumber(number);
}

QString generalText(double value)
{
    if (!std::isfinite(value) || value == 0)
        return QStringLiteral("0");
    const SignificantDigits sd = significantDigits(std::fabs(value));
    // Enough decimals to hold every one of the 15 significant digits.
    const int decimals = std::max(0, 14 - sd.exponent);
    return fixedText(value, decimals, false);
}

QString displayText(double value, bool decimals, bool separators)
{
    return fixedText(value, decimals ? 7 : 0, separators);
}

QChar toAsciiDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x06F0 && u <= 0x06F9)
        return QChar(u - 0x06F0 + '0');
    if (u >= 0x0660 && u <= 0x0669)
        return QChar(u - 0x0660 + '0');
    if (u == 0x066B)
        return QLatin1Char('.');
    return c;
}

QString toAsciiDigits(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        c = toAsciiDigit(c);
    return result;
}

} // namespace numbertext
