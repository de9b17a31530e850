#include "resultset.h"

#include "textcodec.h"

#include <cstring>
#include <limits>
#include <sqlite3.h>

namespace standin {

namespace {

constexpr uint8_t kIntN = 0x26;
constexpr uint8_t kFltN = 0x6D;
constexpr uint8_t kNVarChar = 0xE7;
constexpr uint8_t kBigVarBinary = 0xA5;
constexpr uint16_t kMaxMarker = 0xFFFF;
constexpr uint64_t kPlpNull = 0xFFFFFFFFFFFFFFFFull;

std::string asText(const ResultSet::Value &v)
{
    if (const auto *i = std::get_if<int64_t>(&v))
        return std::to_string(*i);
    if (const auto *d = std::get_if<double>(&v)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        return buf;
    }
    if (const auto *s = std::get_if<std::string>(&v))
        return *s;
    if (const auto *b = std::get_if<ResultSet::Blob>(&v))
        return b->bytes;
    return {};
}

void writePlp(TokenBuffer &out, const void *data, size_t bytes)
{
    out.u64(bytes);
    if (bytes > 0) {
        out.u32(static_cast<uint32_t>(bytes));
        out.bytes(data, bytes);
    }
    out.u32(0);
}

} // namespace

ResultSet::ResultSet(sqlite3_stmt *statement, std::function<std::string(std::string)> nameFilter)
    : m_statement(statement)
{
    const int columns = sqlite3_column_count(statement);
    for (int c = 0; c < columns; ++c) {
        const char *name = sqlite3_column_name(statement, c);
        std::string text = name ? name : "";
        m_names.push_back(nameFilter ? nameFilter(std::move(text)) : text);
    }
}

ResultSet::Row ResultSet::readRow() const
{
    const int columns = static_cast<int>(m_names.size());
    Row row;
    row.reserve(m_names.size());
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(m_statement, c)) {
        case SQLITE_INTEGER:
            row.emplace_back(static_cast<int64_t>(sqlite3_column_int64(m_statement, c)));
            break;
        case SQLITE_FLOAT:
            row.emplace_back(sqlite3_column_double(m_statement, c));
            break;
        case SQLITE_TEXT: {
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, c));
            row.emplace_back(
                std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_statement, c))));
            break;
        }
        case SQLITE_BLOB: {
            const auto *p = static_cast<const char *>(sqlite3_column_blob(m_statement, c));
            const auto n = static_cast<size_t>(sqlite3_column_bytes(m_statement, c));
            row.emplace_back(Blob{p ? std::string(p, n) : std::string()});
            break;
        }
        default:
            row.emplace_back(std::monostate{});
        }
    }
    return row;
}

int ResultSet::sample(size_t maxRows, size_t maxBytes)
{
    size_t bytes = 0;
    int rc;
    while ((rc = sqlite3_step(m_statement)) == SQLITE_ROW) {
        if (m_rows.size() >= maxRows || bytes >= maxBytes) {
            m_onUnreadRow = true;
            break;
        }
        m_rows.push_back(readRow());
        for (const Value &v : m_rows.back())
            bytes += 8 + asText(v).size();
    }
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        chooseTypes(rc == SQLITE_DONE);
    return rc;
}

int ResultSet::nextRow(Row &row)
{
    int rc = SQLITE_ROW;
    if (m_onUnreadRow)
        m_onUnreadRow = false;
    else
        rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        row = readRow();
    return rc;
}

void ResultSet::chooseTypes(bool allRowsHeld)
{
    const size_t columns = m_names.size();
    m_types.assign(columns, Type::NVarChar);
    for (size_t c = 0; c < columns; ++c) {
        bool anyValue = false, anyReal = false, anyText = false, anyBlob = false, wide = false;
        size_t longest = 0;
        for (const auto &row : m_rows) {
            const Value &v = row[c];
            if (std::holds_alternative<std::monostate>(v))
                continue;
            anyValue = true;
            if (const auto *i = std::get_if<int64_t>(&v)) {
                if (*i < std::numeric_limits<int32_t>::min() ||
                    *i > std::numeric_limits<int32_t>::max())
                    wide = true;
            } else if (std::holds_alternative<double>(v)) {
                anyReal = true;
            } else if (const auto *s = std::get_if<std::string>(&v)) {
                anyText = true;
                longest = std::max(longest, s->size()); // UTF-8 bytes bound UTF-16 units
            } else if (const auto *b = std::get_if<Blob>(&v)) {
                anyBlob = true;
                longest = std::max(longest, b->bytes.size());
            }
        }
        if (anyBlob) {
            m_types[c] = longest > 8000 ? Type::VarBinaryMax : Type::VarBinary;
        } else if (anyText) {
            // Numbers in a text column go out as their text.
            for (const auto &row : m_rows)
                longest = std::max(longest, asText(row[c]).size());
            m_types[c] = longest > 4000 ? Type::NVarCharMax : Type::NVarChar;
        } else if (anyReal) {
            m_types[c] = Type::Float;
        } else if (anyValue) {
            m_types[c] = wide ? Type::Int8 : Type::Int4;
        } else {
            // Only NULLs: the declared type decides, as SQLite's type affinity would.
            const char *declared = sqlite3_column_decltype(m_statement, static_cast<int>(c));
            const std::string d = asciiUpper(declared ? declared : "");
            if (d.find("INT") != std::string::npos)
                m_types[c] = Type::Int4;
            else if (d.find("REAL") != std::string::npos || d.find("FLOA") != std::string::npos ||
                     d.find("DOUB") != std::string::npos)
                m_types[c] = Type::Float;
            else if (d.find("BLOB") != std::string::npos || d.find("BINARY") != std::string::npos)
                m_types[c] = Type::VarBinary;
        }
        if (!allRowsHeld) {
            // Later rows are sent unseen: room for what they usually hold.
            if (m_types[c] == Type::Int4)
                m_types[c] = Type::Int8;
            else if (m_types[c] == Type::NVarChar)
                m_types[c] = Type::NVarCharMax;
            else if (m_types[c] == Type::VarBinary)
                m_types[c] = Type::VarBinaryMax;
        }
    }
}

bool ResultSet::fits(Type type, const Value &v) const
{
    if (std::holds_alternative<std::monostate>(v))
        return true;
    switch (type) {
    case Type::Int4:
        return std::holds_alternative<int64_t>(v) &&
               std::get<int64_t>(v) >= std::numeric_limits<int32_t>::min() &&
               std::get<int64_t>(v) <= std::numeric_limits<int32_t>::max();
    case Type::Int8:
        return std::holds_alternative<int64_t>(v);
    case Type::Float:
        return std::holds_alternative<int64_t>(v) || std::holds_alternative<double>(v);
    case Type::NVarChar:
        // UTF-8 bytes bound UTF-16 units: most texts need no conversion to tell.
        return !std::holds_alternative<Blob>(v) &&
               (asText(v).size() <= 4000 || utf8ToUtf16(asText(v)).size() <= 4000);
    case Type::NVarCharMax:
        return !std::holds_alternative<Blob>(v);
    case Type::VarBinary:
        return asText(v).size() <= 8000;
    case Type::VarBinaryMax:
        return true;
    }
    return false;
}

void ResultSet::writeColumnMetadata(TokenBuffer &out) const
{
    out.u8(0x81);
    out.u16(static_cast<uint16_t>(m_names.size()));
    for (size_t c = 0; c < m_names.size(); ++c) {
        out.u32(0);      // user type
        out.u16(0x0009); // nullable, updatability unknown
        switch (m_types[c]) {
        case Type::Int4:
            out.u8(kIntN);
            out.u8(4);
            break;
        case Type::Int8:
            out.u8(kIntN);
            out.u8(8);
            break;
        case Type::Float:
            out.u8(kFltN);
            out.u8(8);
            break;
        case Type::NVarChar:
            out.u8(kNVarChar);
            out.u16(8000);
            out.bytes(kCollation, sizeof kCollation);
            break;
        case Type::NVarCharMax:
            out.u8(kNVarChar);
            out.u16(kMaxMarker);
            out.bytes(kCollation, sizeof kCollation);
            break;
        case Type::VarBinary:
            out.u8(kBigVarBinary);
            out.u16(8000);
            break;
        case Type::VarBinaryMax:
            out.u8(kBigVarBinary);
            out.u16(kMaxMarker);
            break;
        }
        std::string name = m_names[c];
        if (utf8ToUtf16(name).size() > 128)
            name = utf16ToUtf8(utf8ToUtf16(name).substr(0, 128));
        out.byteLengthText(name);
    }
}

bool ResultSet::writeRow(TokenBuffer &out, const Row &row, std::string *error) const
{
    for (size_t c = 0; c < m_names.size(); ++c) {
        if (!fits(m_types[c], row[c])) {
            *error = "A value in column " + std::to_string(c + 1) + " (" + m_names[c] +
                     ") does not fit the column's type, which was chosen from the first " +
                     std::to_string(m_rows.size()) + " rows of the result.";
            return false;
        }
    }
    out.u8(0xD1);
    for (size_t c = 0; c < m_names.size(); ++c) {
        const Value &v = row[c];
        const bool isNull = std::holds_alternative<std::monostate>(v);
        switch (m_types[c]) {
        case Type::Int4:
        case Type::Int8: {
            if (isNull) {
                out.u8(0);
                break;
            }
            const int64_t i = std::get<int64_t>(v);
            if (m_types[c] == Type::Int4) {
                out.u8(4);
                out.u32(static_cast<uint32_t>(static_cast<int32_t>(i)));
            } else {
                out.u8(8);
                out.u64(static_cast<uint64_t>(i));
            }
            break;
        }
        case Type::Float: {
            if (isNull) {
                out.u8(0);
                break;
            }
            const double d = std::holds_alternative<double>(v) ? std::get<double>(v)
                                                               : double(std::get<int64_t>(v));
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            out.u8(8);
            out.u64(bits);
            break;
        }
        case Type::NVarChar:
        case Type::NVarCharMax: {
            const std::u16string text = isNull ? std::u16string() : utf8ToUtf16(asText(v));
            TokenBuffer encoded;
            encoded.utf16(text);
            if (m_types[c] == Type::NVarChar) {
                if (isNull) {
                    out.u16(0xFFFF);
                } else {
                    out.u16(static_cast<uint16_t>(encoded.size()));
                    out.bytes(encoded.data().data(), encoded.size());
                }
            } else if (isNull) {
                out.u64(kPlpNull);
            } else {
                writePlp(out, encoded.data().data(), encoded.size());
            }
            break;
        }
        case Type::VarBinary:
        case Type::VarBinaryMax: {
            const std::string bytes = isNull ? std::string() : asText(v);
            if (m_types[c] == Type::VarBinary) {
                if (isNull) {
                    out.u16(0xFFFF);
                } else {
                    out.u16(static_cast<uint16_t>(bytes.size()));
                    out.bytes(bytes.data(), bytes.size());
                }
            } else if (isNull) {
                out.u64(kPlpNull);
            } else {
                writePlp(out, bytes.data(), bytes.size());
            }
            break;
        }
        }
    }
    return true;
}

} // namespace standin
