#include "connection/drivercalls.h"

#include "connection/odbcdiagnostics.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QString>

#include <algorithm>
#include <iterator>

#if !defined(Q_OS_WIN)
#include <dlfcn.h>
#include <link.h>
#endif

namespace db {

DiagnosticCalls managerDiagnosticCalls()
{
    return {&SQLGetDiagRecW, &SQLGetDiagFieldW};
}

#if defined(Q_OS_WIN)

std::optional<DriverStatement> driverStatementOf(SQLHDBC, SQLHSTMT)
{
    return std::nullopt;
}

#else

namespace {

// The path of the loaded library whose file name is `fileName`; empty when none is loaded.
QByteArray loadedLibraryNamed(const QByteArray &fileName)
{
    struct Search {
        QByteArray fileName;
        QByteArray path;
    } search{fileName, {}};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            const QByteArray path(info->dlpi_name ? info->dlpi_name : "");
            if (path.isEmpty() ||
                QFileInfo(QFile::decodeName(path)).fileName() != QFile::decodeName(s->fileName))
                return 0;
            s->path = path;
            return 1;
        },
        &search);
    return search.path;
}

// The driver's own function `name`, from the library the driver manager loaded for it; never
// the manager's function of that name.
template <typename Function>
Function driverFunction(void *library, const char *name, Function managers)
{
    const auto found = reinterpret_cast<Function>(dlsym(library, name));
    return found == managers ? nullptr : found;
}

} // namespace

std::optional<DriverStatement> driverStatementOf(SQLHDBC dbc, SQLHSTMT statement)
{
    // The driver's file name as the driver gives it ("libtdsodbc.so"); the manager loaded the
    // library of that name.
    SQLWCHAR name[512] = {};
    SQLSMALLINT nameBytes = 0;
    if (!SQL_SUCCEEDED(
            SQLGetInfoW(dbc, SQL_DRIVER_NAME, name, SQLSMALLINT(sizeof name - 2), &nameBytes)))
        return std::nullopt;
    const qsizetype nameLength = std::min<qsizetype>(
        qsizetype(nameBytes) / qsizetype(sizeof(SQLWCHAR)), qsizetype(std::size(name)) - 1);
    const QString fileName = fromSqlWChar(name, std::max<qsizetype>(nameLength, 0));
    const QByteArray path = loadedLibraryNamed(QFile::encodeName(fileName));
    if (fileName.isEmpty() || path.isEmpty())
        return std::nullopt;
    // Already loaded: this only finds it. The manager keeps it loaded while the connection
    // is open, and so for as long as the statement's walk needs its functions.
    void *library = dlopen(path.constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return std::nullopt;
    const auto release = qScopeGuard([library] { dlclose(library); });

    DriverStatement driver;
    // In: the manager's statement; out: the driver's.
    SQLHSTMT handle = statement;
    if (!SQL_SUCCEEDED(
            SQLGetInfoW(dbc, SQL_DRIVER_HSTMT, &handle, SQLSMALLINT(sizeof handle), nullptr)) ||
        handle == SQL_NULL_HSTMT || handle == statement)
        return std::nullopt;
    driver.handle = handle;
    driver.moreResults = driverFunction(library, "SQLMoreResults", &SQLMoreResults);
    driver.rowCount = driverFunction(library, "SQLRowCount", &SQLRowCount);
    driver.diagnostics.getDiagRecW = driverFunction(library, "SQLGetDiagRecW", &SQLGetDiagRecW);
    driver.diagnostics.getDiagFieldW =
        driverFunction(library, "SQLGetDiagFieldW", &SQLGetDiagFieldW);
    if (!driver.moreResults || !driver.rowCount || !driver.diagnostics.getDiagRecW ||
        !driver.diagnostics.getDiagFieldW)
        return std::nullopt;
    return driver;
}

#endif

} // namespace db
