// The OLE DB connection-string parser and its translation for the ODBC driver, for FreeTDS
// and for a driver that follows the ODBC rules. Refusals are DbError; nothing else escapes.
#include "connection/connectionstring.h"
#include "connection/dberror.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &driver :
         {QStringLiteral("FreeTDS"), QStringLiteral("ODBC Driver 18 for SQL Server")}) {
        try {
            const db::OdbcConnectionString odbc = db::buildOdbcConnectionString(text, driver);
            if (!odbc.text.startsWith(QStringLiteral("Driver=")))
                __builtin_trap();
        } catch (const db::DbError &) {
        }
    }
    return 0;
}
