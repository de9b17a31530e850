#pragma once

namespace db {
class DbConnection;
class DbTable;
} // namespace db

// The company list as the window and the command line read it: the main connection, set up
// as the window's, and the alias table on it. The caller sets the connection string (ending
// in "Initial Catalog=": the login's default database holds the table) and opens the table.
void configureCompanyConnection(db::DbConnection &connection);
void configureCompanyTable(db::DbTable &table, db::DbConnection &connection);
