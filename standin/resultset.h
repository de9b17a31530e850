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

// The rows of one SQLite statement, held until the statement is done, so that each
// column gets one SQL Server type that fits all its values: integers INTN, any real
// FLTN, text NVARCHAR (MAX when longer than 4000 characters), blobs VARBINARY.
class ResultSet {
public:
    struct Blob {
        std::string bytes;
    };
    using Value = std::variant<std::monostate, int64_t, double, std::string, Blob>;

    // Steps `statement` to the end. `keepGoing` is asked now and then; when it says no,
    // collection stops. Returns SQLite's final code (SQLITE_DONE when all went well).
    int collect(sqlite3_stmt *statement);

    void setColumnNameFilter(std::function<std::string(std::string)> filter)
    {
        m_nameFilter = std::move(filter);
    }

    size_t rowCount() const { return m_rows.size(); }
    void writeColumnMetadata(TokenBuffer &out) const;
    void writeRow(TokenBuffer &out, size_t row) const;

private:
    enum class Type { Int4, Int8, Float, NVarChar, NVarCharMax, VarBinary, VarBinaryMax };
    void chooseTypes(sqlite3_stmt *statement);

    std::vector<std::string> m_names;
    std::vector<Type> m_types;
    std::vector<std::vector<Value>> m_rows;
    std::function<std::string(std::string)> m_nameFilter;
};

} // namespace standin
