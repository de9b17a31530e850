#pragma once

#include "tdstokens.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3_stmt;

namespace standin {

// The rows of one SQLite statement. Each column gets one SQL Server type for all its
// values: integers INTN, any real FLTN, text NVARCHAR (MAX when longer than 4000
// characters), blobs VARBINARY. The first rows are held to choose the types; a result
// with more rows than that is sent as it is produced, in types wide enough for what
// usually follows (bigint, NVARCHAR(MAX), VARBINARY(MAX)).
class ResultSet {
public:
    struct Blob {
        std::string bytes;
    };
    using Value = std::variant<std::monostate, int64_t, double, std::string, Blob>;
    using Row = std::vector<Value>;

    ResultSet(sqlite3_stmt *statement, std::function<std::string(std::string)> nameFilter);

    // Steps the statement until it ends or `maxRows` rows or `maxBytes` of values are
    // held, then chooses the column types. Returns SQLITE_DONE when every row is held,
    // SQLITE_ROW when the statement's current row is the first of more to come (read
    // them with nextRow), or SQLite's error code.
    int sample(size_t maxRows = 1000, size_t maxBytes = 4u << 20);
    const std::vector<Row> &heldRows() const { return m_rows; }
    // Steps to the next row after the sample: SQLITE_ROW (`row` filled), SQLITE_DONE or
    // an error code. The first call returns the row sample() stopped on.
    int nextRow(Row &row);

    void writeColumnMetadata(TokenBuffer &out) const;
    // False (nothing written) when a value does not fit its column's chosen type, which
    // can only happen to rows after the sample; `error` then says which.
    bool writeRow(TokenBuffer &out, const Row &row, std::string *error) const;

private:
    enum class Type { Int4, Int8, Float, NVarChar, NVarCharMax, VarBinary, VarBinaryMax };
    Row readRow() const;
    void chooseTypes(bool allRowsHeld);
    bool fits(Type type, const Value &value) const;

    sqlite3_stmt *m_statement;
    std::vector<std::string> m_names;
    std::vector<Type> m_types;
    std::vector<Row> m_rows;
    bool m_onUnreadRow = false;
};

} // namespace standin
