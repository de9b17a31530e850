// The number text rules as plain functions: reading a number, the display formats, the
// general notation, Persian digits and the keystroke and change rules.
#include "components/numedit/numberrules.h"
#include "components/numedit/numbertext.h"
#include "tests/support/qstringprint.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

using numbertext::displayText;
using numbertext::generalText;
using numbertext::ParseNumber;

namespace {

struct ParseCase {
    const char *text;
    double number;
};

TEST(ParseNumber, ReadsTheNumberATextStandsFor)
{
    const ParseCase cases[] = {
        {"0", 0},
        {"", 0},
        {"-", 0},     // lone minus
        {"1.2.3", 0}, // two points
        {"5-3", 0},   // a minus not first
        {".", 0},
        {"12,345", 12345}, // separators ignored
        {"1,234,567.25", 1234567.25},
        {"-12,345.5", -12345.5},
        {"1.", 1}, // a trailing point is still a number
        {".5", 0.5},
        {"-.5", -0.5},
        {"0.0000001", 0.0000001},
        {"12a3", 123}, // other characters dropped
        {" 42 ", 42},
        {",", 0},
        {"99999999999999", 99999999999999.0},
    };
    for (const ParseCase &c : cases)
        EXPECT_DOUBLE_EQ(ParseNumber(QString::fromUtf8(c.text)), c.number) << c.text;
}

TEST(ParseNumber, DoesNotDependOnTheLocale)
{
    // Locales whose decimal point is "," or the Arabic decimal separator.
    const QLocale saved;
    for (const QLocale &locale :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Persian, QLocale::Iran),
          QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        QLocale::setDefault(locale);
        EXPECT_DOUBLE_EQ(ParseNumber(QStringLiteral("1,234.5")), 1234.5)
            << locale.name().toStdString();
        EXPECT_EQ(displayText(1234.5, true, true), QStringLiteral("1,234.5"))
            << locale.name().toStdString();
        EXPECT_EQ(generalText(-0.25), QStringLiteral("-0.25")) << locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

struct FormatCase {
    double value;
    bool decimals;
    bool separators;
    const char *text;
};

TEST(DisplayText, WritesTheFourFormats)
{
    const FormatCase cases[] = {
        // grouping
        {12345, false, true, "12,345"},
        {1234567, false, true, "1,234,567"},
        {123, false, true, "123"},
        {1234567, false, false, "1234567"},
        {12345678901234.0, false, true, "12,345,678,901,234"},
        {1234567.5, true, true, "1,234,567.5"},
        {1234567.5, true, false, "1234567.5"},
        // rounding to whole numbers, half away from zero
        {12.75, false, true, "13"},
        {12.5, false, true, "13"},
        {2.5, false, false, "3"},
        {-2.5, false, false, "-3"},
        {12.49, false, true, "12"},
        {999.5, false, true, "1,000"},
        // seven decimals at most, trailing zeros dropped
        {1.23456789, true, true, "1.2345679"},
        {0.12345674, true, true, "0.1234567"},
        {1.50, true, true, "1.5"},
        {1.005, true, true, "1.005"},
        {0.1 + 0.2, true, true, "0.3"},
        {2.0, true, true, "2"},
        {0.5, true, false, "0.5"},
        {9.99999999, true, true, "10"},
        // zero at the format's precision
        {0, true, true, "0"},
        {0, false, true, "0"},
        {0.4, false, true, "0"},
        {-0.4, false, true, "0"},
        {0.00000004, true, true, "0"},
        {-0.0, true, true, "0"},
        // negative
        {-12345.5, true, true, "-12,345.5"},
        {-1234, false, true, "-1,234"},
        {-0.25, true, false, "-0.25"},
        {-999999, false, true, "-999,999"},
    };
    for (const FormatCase &c : cases) {
        EXPECT_EQ(displayText(c.value, c.decimals, c.separators), QString::fromUtf8(c.text))
            << c.value << (c.decimals ? " decimals" : " whole")
            << (c.separators ? " separators" : "");
    }
}

struct GeneralCase {
    double value;
    const char *text;
};

TEST(GeneralText, WritesFifteenSignificantDigitsWithoutExponent)
{
    const GeneralCase cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {12345, "12345"},
        {-2.75, "-2.75"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {123456789.123456789, "123456789.123457"},
        {0.00005, "0.00005"},        // general notation would need an exponent here
        {1e16, "10000000000000000"}, // and here
        {1.5e-10, "0.00000000015"},
        {std::numeric_limits<double>::infinity(), "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const GeneralCase &c : cases)
        EXPECT_EQ(generalText(c.value), QString::fromUtf8(c.text)) << c.value;
}

TEST(GeneralText, IsReadBackAsTheSameNumber)
{
    for (const double value : {12345.678, -0.001, 1e-7, 98765432109876.5, 3.14159265358979})
        EXPECT_DOUBLE_EQ(ParseNumber(generalText(value)), value) << value;
}

TEST(AsciiDigits, TakesPersianAndArabicIndicDigitsAndTheDecimalSeparator)
{
    EXPECT_EQ(numbertext::toAsciiDigits(QStringLiteral("\u06F0\u06F1\u06F2\u06F3\u06F4\u06F5"
                                                       "\u06F6\u06F7\u06F8\u06F9")),
              QStringLiteral("0123456789"));
    EXPECT_EQ(numbertext::toAsciiDigits(QStringLiteral("\u0660\u0661\u0662\u0663\u0664\u0665"
                                                       "\u0666\u0667\u0668\u0669")),
              QStringLiteral("0123456789"));
    EXPECT_EQ(numbertext::toAsciiDigits(QStringLiteral("\u06F1\u066B\u06F5")),
              QStringLiteral("1.5"));
    // Anything else stays: the Arabic thousands separator and letters are not digits.
    EXPECT_EQ(numbertext::toAsciiDigits(QStringLiteral("\u066C\u0627a")),
              QStringLiteral("\u066C\u0627a"));
}

struct FilterCase {
    char16_t character;
    TRangeType range;
    bool decimals;
    int caret;
    bool accepted;
};

TEST(KeystrokeFilter, AcceptsOnlyWhatANumberCanHold)
{
    using enum TRangeType;
    const FilterCase cases[] = {
        {u'0', rtPositive, false, 3, true},  {u'9', rtPositive, false, 0, true},
        {8, rtPositive, false, 1, true},  // backspace
        {13, rtPositive, false, 1, true}, // carriage return
        {u'-', rtPositive, false, 0, false}, {u'-', rtNegative, false, 0, true},
        {u'-', rtAll, false, 0, true},       {u'-', rtAll, false, 2, false}, // not at the start
        {u'.', rtAll, false, 1, false},      {u'.', rtAll, true, 1, true},
        {u',', rtAll, true, 1, false},       {u'a', rtAll, true, 1, false},
        {u'+', rtAll, true, 0, false},       {u' ', rtAll, true, 0, false},
        {27, rtAll, true, 0, false},     // escape
        {3, rtAll, true, 0, false},      // Ctrl+C's control character
        {0x06F5, rtAll, true, 0, false}, // the filter sees Persian digits already as ASCII
    };
    for (const FilterCase &c : cases) {
        EXPECT_EQ(numberrules::acceptsCharacter(QChar(c.character), c.range, c.decimals, c.caret),
                  c.accepted)
            << "character " << int(c.character) << " range " << int(c.range) << " caret "
            << c.caret;
    }
}

TEST(ChangeRules, RefuseTwoSignsOrTwoPointsAndLeaveUnfinishedTextsAlone)
{
    for (const char *text : {"--5", "-5-", "1.2.", "1..2", "-1.2-3"})
        EXPECT_TRUE(numberrules::breaksNumberRules(QString::fromUtf8(text))) << text;
    for (const char *text : {"-5", "1.2", "", "-", "12,345.5"})
        EXPECT_FALSE(numberrules::breaksNumberRules(QString::fromUtf8(text))) << text;

    for (const char *text : {"-", "", "1.", "-0.", "1.50", "0.0", "12.10"})
        EXPECT_FALSE(numberrules::wantsReformat(QString::fromUtf8(text))) << text;
    for (const char *text : {"10", "1.5", "12,3456", "-5", "0", "1.05"})
        EXPECT_TRUE(numberrules::wantsReformat(QString::fromUtf8(text))) << text;

    EXPECT_TRUE(numberrules::keepsTextOnSeparatorChange(QStringLiteral("1.50"), true));
    EXPECT_FALSE(numberrules::keepsTextOnSeparatorChange(QStringLiteral("1.50"), false));
    EXPECT_FALSE(numberrules::keepsTextOnSeparatorChange(QStringLiteral("150"), true));
}

} // namespace
