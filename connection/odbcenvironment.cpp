#include "connection/odbcenvironment.h"

#include "connection/dberror.h"

#include "connection/odbcapi.h"

#if !defined(_WIN32)
#include <csignal>
#endif

namespace db {

namespace {

void ignoreBrokenPipes()
{
#if !defined(_WIN32)
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }
#endif
}

SQLHENV makeEnvironment()
{
    ignoreBrokenPipes();
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                     reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return SQL_NULL_HENV;
    }
    return env;
}

} // namespace

SQLHENV odbcEnvironment()
{
    static const SQLHENV env = makeEnvironment();
    if (env == SQL_NULL_HENV)
        throw DbError(QStringLiteral("The ODBC driver manager could not be initialised."));
    return env;
}

} // namespace db
