#include "tsqlfunctions.h"

#include "textcodec.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <random>
#include <sqlite3.h>

namespace standin {

namespace {

struct IntegerRange {
    const char *name;
    long long min;
    long long max;
};

const IntegerRange kIntegerTypes[] = {
    {"INT", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
    {"BIGINT", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()},
    {"SMALLINT", -32768, 32767},
    {"TINYINT", 0, 255},
};

std::string typeName(const std::string &type)
{
    return asciiUpper(type.substr(0, type.find('(')));
}

const IntegerRange *integerType(const std::string &type)
{
    const std::string name = typeName(type);
    for (const IntegerRange &range : kIntegerTypes) {
        if (name == range.name && type.find('(') == std::string::npos)
            return &range;
    }
    return nullptr;
}

bool isCharacterType(const std::string &type)
{
    const std::string name = typeName(type);
    return name == "NVARCHAR" || name == "VARCHAR" || name == "NCHAR" || name == "CHAR";
}

std::string lowerName(const std::string &type)
{
    std::string name = type.substr(0, type.find('('));
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::string dateTimeText(bool utc)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm parts{};
    if (utc)
        gmtime_r(&seconds, &parts);
    else
        localtime_r(&seconds, &parts);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(millis));
    return text;
}

void getDate(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_text(context, dateTimeText(false).c_str(), -1, SQLITE_TRANSIENT);
}

void getUtcDate(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_text(context, dateTimeText(true).c_str(), -1, SQLITE_TRANSIENT);
}

void isNull(sqlite3_context *context, int, sqlite3_value **values)
{
    sqlite3_result_value(context,
                         sqlite3_value_type(values[0]) == SQLITE_NULL ? values[1] : values[0]);
}

void len(sqlite3_context *context, int, sqlite3_value **values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    sqlite3_result_int64(context, tsqlLength(text ? text : ""));
}

void newId(sqlite3_context *context, int, sqlite3_value **)
{
    thread_local std::mt19937_64 engine{std::random_device{}()};
    uint8_t bytes[16];
    for (int i = 0; i < 16; i += 8) {
        const uint64_t r = engine();
        for (int j = 0; j < 8; ++j)
            bytes[i + j] = static_cast<uint8_t>(r >> (8 * j));
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    sqlite3_result_text(context, text, 36, SQLITE_TRANSIENT);
}

void dataLength(sqlite3_context *context, int, sqlite3_value **values)
{
    sqlite3_value *v = values[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return sqlite3_result_null(context);
    case SQLITE_INTEGER: {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        return sqlite3_result_int(context, i == static_cast<int32_t>(i) ? 4 : 8);
    }
    case SQLITE_FLOAT:
        return sqlite3_result_int(context, 8);
    case SQLITE_BLOB:
        return sqlite3_result_int(context, sqlite3_value_bytes(v));
    default: // text travels as nvarchar: two bytes per UTF-16 unit
        return sqlite3_result_int(context, sqlite3_value_bytes16(v));
    }
}

void convert(sqlite3_context *context, int, sqlite3_value **values)
{
    const auto *typeText = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const std::string type = typeText ? typeText : "";
    sqlite3_value *v = values[1];
    const int kind = sqlite3_value_type(v);
    std::string error;
    if (const IntegerRange *range = integerType(type)) {
        if (kind == SQLITE_NULL)
            return sqlite3_result_null(context);
        if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(v);
            const long long i = kind == SQLITE_INTEGER ? sqlite3_value_int64(v)
                                                       : static_cast<long long>(std::trunc(d));
            if ((kind == SQLITE_FLOAT && std::fabs(d) >= 9.2e18) || i < range->min ||
                i > range->max) {
                error = "Arithmetic overflow error converting expression to data type " +
                        lowerName(type) + ".";
                return sqlite3_result_error(context, error.c_str(), -1);
            }
            return sqlite3_result_int64(context, i);
        }
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        const auto value = convertTextToInteger(text ? text : "", type, &error);
        if (!value)
            return sqlite3_result_error(context, error.c_str(), -1);
        return sqlite3_result_int64(context, *value);
    }
    if (isCharacterType(type)) {
        if (kind == SQLITE_NULL)
            return sqlite3_result_null(context);
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        const bool isNumber = kind == SQLITE_INTEGER || kind == SQLITE_FLOAT;
        const auto value = convertToCharacters(text ? text : "", isNumber, type, &error);
        if (!value)
            return sqlite3_result_error(context, error.c_str(), -1);
        return sqlite3_result_text(context, value->c_str(), static_cast<int>(value->size()),
                                   SQLITE_TRANSIENT);
    }
    if (typeName(type) == "FLOAT" || typeName(type) == "REAL") {
        if (kind == SQLITE_NULL)
            return sqlite3_result_null(context);
        return sqlite3_result_double(context, sqlite3_value_double(v));
    }
    error = "The SQL stand-in does not convert to " + type + ".";
    sqlite3_result_error(context, error.c_str(), -1);
}

} // namespace

std::optional<long long> convertTextToInteger(const std::string &text, const std::string &type,
                                              std::string *error)
{
    const IntegerRange *range = integerType(type);
    const std::string name = range ? lowerName(type) : type;
    size_t begin = text.find_first_not_of(" \t\r\n");
    size_t end = text.find_last_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return 0; // an empty or blank string converts to 0
    std::string digits = text.substr(begin, end - begin + 1);
    bool negative = false;
    if (digits[0] == '+' || digits[0] == '-') {
        negative = digits[0] == '-';
        digits.erase(0, 1);
    }
    const bool wellFormed =
        range && !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
    if (!wellFormed) {
        *error = "Conversion failed when converting the nvarchar value '" + text +
                 "' to data type " + name + ".";
        return std::nullopt;
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    long long value = 0;
    bool overflow = digits.size() > 19;
    for (size_t i = 0; i < digits.size() && !overflow; ++i) {
        const int digit = digits[i] - '0';
        // Accumulate as a negative number: its range is the larger one.
        if (value < (std::numeric_limits<long long>::min() + digit) / 10)
            overflow = true;
        else
            value = value * 10 - digit;
    }
    if (!negative && !overflow) {
        if (value == std::numeric_limits<long long>::min())
            overflow = true;
        else
            value = -value;
    }
    if (overflow || value < range->min || value > range->max) {
        *error = "The conversion of the nvarchar value '" + text + "' overflowed an " + name +
                 " column. Use a larger integer column.";
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> convertToCharacters(const std::string &text, bool isNumber,
                                               const std::string &type, std::string *error)
{
    size_t length = 30; // SQL Server's length when none is given
    const size_t open = type.find('(');
    if (open != std::string::npos) {
        const std::string inside = type.substr(open + 1, type.size() - open - 2);
        if (equalsIgnoringAsciiCase(inside, "max")) {
            length = std::numeric_limits<size_t>::max();
        } else {
            size_t used = 0;
            unsigned long n = 0;
            try {
                n = std::stoul(inside, &used);
            } catch (const std::exception &) {
                used = 0;
            }
            if (used == 0 || used != inside.size() || n == 0 || n > 8000) {
                *error = "The size (" + inside + ") given to the type '" + lowerName(type) +
                         "' is not valid.";
                return std::nullopt;
            }
            length = n;
        }
    }
    std::u16string units = utf8ToUtf16(text);
    if (units.size() > length) {
        if (isNumber) {
            *error = "Arithmetic overflow error converting expression to data type " +
                     lowerName(type) + ".";
            return std::nullopt;
        }
        units.resize(length);
    }
    const std::string name = typeName(type);
    if ((name == "NCHAR" || name == "CHAR") && length != std::numeric_limits<size_t>::max())
        units.resize(length, u' ');
    return utf16ToUtf8(units);
}

long long tsqlLength(const std::string &utf8)
{
    const size_t end = utf8.find_last_not_of(' ');
    return end == std::string::npos
               ? 0
               : static_cast<long long>(
                     utf8ToUtf16(std::string_view(utf8).substr(0, end + 1)).size());
}

// The divisor of a / or %: SQLite gives NULL for a zero divisor, SQL Server fails (8134).
// Text that is no number is left to SQLite.
static void nonZero(sqlite3_context *context, int, sqlite3_value **values)
{
    const int type = sqlite3_value_numeric_type(values[0]);
    if ((type == SQLITE_INTEGER && sqlite3_value_int64(values[0]) == 0) ||
        (type == SQLITE_FLOAT && sqlite3_value_double(values[0]) == 0.0)) {
        sqlite3_result_error(context, "Divide by zero error encountered.", -1);
        return;
    }
    sqlite3_result_value(context, values[0]);
}

void registerTsqlFunctions(sqlite3 *db)
{
    const int deterministic = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "getdate", 0, SQLITE_UTF8, nullptr, getDate, nullptr, nullptr);
    sqlite3_create_function(db, "getutcdate", 0, SQLITE_UTF8, nullptr, getUtcDate, nullptr,
                            nullptr);
    sqlite3_create_function(db, "standin_isnull", 2, deterministic, nullptr, isNull, nullptr,
                            nullptr);
    sqlite3_create_function(db, "len", 1, deterministic, nullptr, len, nullptr, nullptr);
    sqlite3_create_function(db, "newid", 0, SQLITE_UTF8, nullptr, newId, nullptr, nullptr);
    sqlite3_create_function(db, "datalength", 1, deterministic, nullptr, dataLength, nullptr,
                            nullptr);
    sqlite3_create_function(db, "standin_convert", 2, deterministic, nullptr, convert, nullptr,
                            nullptr);
    sqlite3_create_function(db, "standin_convert", 3, deterministic, nullptr, convert, nullptr,
                            nullptr);
    // Not deterministic: SQLite would work a constant one out before the first row, and a
    // division that no row reaches must not fail.
    sqlite3_create_function(db, "standin_nonzero", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr,
                            nonZero, nullptr, nullptr);
}

} // namespace standin
