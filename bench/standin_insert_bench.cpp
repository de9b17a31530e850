// Times a batch of 10,000 INSERT statements run through the stand-in SQL Server over
// ODBC (FreeTDS, TDS 7.4, loopback) against the same statements run by the sqlite3
// command-line tool on a file of the same shape with the same pragmas (WAL journal,
// synchronous=NORMAL). Each runs three times, alternating, on fresh files; the best time of
// each counts (the machine's other work only ever adds). Prints both and their ratio; the
// goal is a ratio of at most 1.1: the stand-in's compile check of a batch must not add
// much to running it.
#include "standin/standinserver.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

constexpr int kStatements = 10000;
const char *const kSchema = "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, price REAL);";

std::string insertStatements()
{
    std::string text;
    for (int i = 1; i <= kStatements; ++i) {
        text += "INSERT INTO items (id, name, price) VALUES (" + std::to_string(i) + ", 'item " +
                std::to_string(i) + "', " + std::to_string(i) + ".25);\n";
    }
    return text;
}

void createDatabase(const std::filesystem::path &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s\n", file.c_str());
        std::exit(1);
    }
    sqlite3_close(db);
}

long long countRows(const std::filesystem::path &file)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    long long count = -1;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM items", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

std::vector<SQLWCHAR> wide(const std::string &ascii)
{
    return {ascii.begin(), ascii.end()};
}

void printDiagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLCHAR state[6], text[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT i = 1;
         SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &length) == SQL_SUCCESS;
         ++i)
        std::fprintf(stderr, "%s %d %s\n", state, int(native), text);
}

double runThroughStandin(const std::filesystem::path &dir, const std::string &batch)
{
    createDatabase(dir / "bench.sqlite");
    standin::ServerOptions options;
    options.dataDir = dir;
    options.logins.push_back({"bench", "bench", "bench"});
    standin::StandinServer server(options);
    server.start();

    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
    std::vector<SQLWCHAR> connection =
        wide("Driver={FreeTDS};Server=127.0.0.1;Port=" + std::to_string(server.port()) +
             ";UID=bench;PWD=bench;TDS_Version=7.4;");
    SQLRETURN rc =
        SQLDriverConnectW(dbc, nullptr, connection.data(), SQLSMALLINT(connection.size()), nullptr,
                          0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        printDiagnostics(SQL_HANDLE_DBC, dbc);
        std::exit(1);
    }
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    std::vector<SQLWCHAR> text = wide(batch);

    const auto start = std::chrono::steady_clock::now();
    rc = SQLExecDirectW(stmt, text.data(), SQLINTEGER(text.size()));
    bool failed = !SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA;
    while (rc != SQL_NO_DATA && !failed) {
        rc = SQLMoreResults(stmt);
        failed = !SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed) {
        printDiagnostics(SQL_HANDLE_STMT, stmt);
        std::exit(1);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    server.stop();
    if (countRows(dir / "bench.sqlite") != kStatements) {
        std::fprintf(stderr, "the stand-in did not insert %d rows\n", kStatements);
        std::exit(1);
    }
    return seconds;
}

double runThroughSqliteCli(const std::filesystem::path &dir, const std::string &batch)
{
    const std::filesystem::path file = dir / "cli.sqlite";
    createDatabase(file);
    const std::filesystem::path script = dir / "inserts.sql";
    std::ofstream(script) << "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\n" << batch;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, script.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "sqlite3", target = file.string();
    char *argv[] = {program.data(), target.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "cannot run sqlite3\n");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || countRows(file) != kStatements) {
        std::fprintf(stderr, "sqlite3 did not insert %d rows\n", kStatements);
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main()
{
    char pattern[] = "/tmp/standin-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::filesystem::path dir = pattern;
    const std::string batch = insertStatements();
    double standin = 1e9, cli = 1e9;
    for (int round = 0; round < 3; ++round) {
        std::filesystem::remove(dir / "bench.sqlite");
        std::filesystem::remove(dir / "cli.sqlite");
        for (const char *suffix : {"-wal", "-shm"}) {
            std::filesystem::remove(dir / (std::string("bench.sqlite") + suffix));
            std::filesystem::remove(dir / (std::string("cli.sqlite") + suffix));
        }
        standin = std::min(standin, runThroughStandin(dir, batch));
        cli = std::min(cli, runThroughSqliteCli(dir, batch));
    }
    std::filesystem::remove_all(dir);
    std::printf("%d INSERT statements in one batch\n", kStatements);
    std::printf("stand-in over ODBC: %.3f s\n", standin);
    std::printf("sqlite3 CLI:        %.3f s\n", cli);
    std::printf("ratio:              %.2f (goal: at most 1.1)\n", standin / cli);
    return 0;
}
