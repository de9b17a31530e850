#include "app/companylist.h"

#include "connection/dbconnection.h"
#include "connection/dbtable.h"

void configureCompanyConnection(db::DbConnection &connection)
{
    connection.setProvider(QStringLiteral("SQLOLEDB.1"));
    connection.setLoginPrompt(false);
    connection.setKeepConnection(false);
    connection.setCommandTimeout(300);
    connection.setIsolationLevel(db::IsolationLevel::RepeatableRead);
}

void configureCompanyTable(db::DbTable &table, db::DbConnection &connection)
{
    table.setConnection(&connection);
    table.setTableName(QStringLiteral("Alias_Zarvo"));
}
