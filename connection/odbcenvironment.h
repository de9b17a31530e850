#pragma once

#include "connection/odbcapi.h"

namespace db {

// The process's one ODBC environment (ODBC 3 behaviour), made on first use and kept for the
// life of the process. Making it also stops SIGPIPE from ending the process: a driver that
// writes to a server that has gone away must get an error, not kill the program.
SQLHENV odbcEnvironment();

} // namespace db
