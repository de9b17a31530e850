#pragma once

struct sqlite3;

namespace standin {

// The existence checks patch scripts guard their statements with, over a database's SQLite
// schema:
// - OBJECT_ID('name' [, 'type']): the object's number (its row in sqlite_master), or NULL
//   when there is no table (type U), view (V), trigger (TR) or index by that name; `dbo.`
//   and brackets are allowed, any other schema names nothing;
// - COL_LENGTH('table', 'column'): the column's declared length in bytes as SQL Server
//   counts it (nvarchar(n): 2n, varchar(n): n, int: 4, ...; -1 for max), NULL when either is
//   missing;
// - the catalog views sys.objects, sys.tables, sys.views, sys.columns and
//   INFORMATION_SCHEMA.TABLES and .COLUMNS, as temporary views of the connection (the batch
//   rewrite turns `sys.objects` into `standin_sys_objects` and so on), with the columns
//   scripts test: name, object_id, type, type_desc, schema_id; column_id; TABLE_SCHEMA,
//   TABLE_NAME, TABLE_TYPE, COLUMN_NAME; and the old sysobjects (id, name, xtype, type,
//   sysstat: 3 a table, 2 a view, 8 a trigger, as `sysstat & 0xf` tests it).
// Call once per connection; false when SQLite refused.
bool registerCatalog(sqlite3 *db);

} // namespace standin
