#pragma once

#include <string>

namespace standin {

// Turns T-SQL forms of table definitions and inserts that SQLite cannot parse into ones it
// can, outside strings and comments, keeping every line break where it was:
// - INSERT T ... (no INTO) becomes INSERT INTO T ...;
// - CLUSTERED and NONCLUSTERED (PRIMARY KEY CLUSTERED, CREATE NONCLUSTERED INDEX) go;
// - ON [PRIMARY] and TEXTIMAGE_ON [PRIMARY] after a definition's ')' go (one file, one
//   filegroup), and so does WITH (PAD_INDEX = OFF, ...), a list of index options;
// - a length of max (nvarchar(max), [varbinary](max)) becomes 2147483647, SQL Server's
//   largest;
// - a column declared `int IDENTITY(1, 1)` (any integer type, seed and step) becomes
//   INTEGER: when it is the table's one-column primary key, SQLite numbers its rows the same
//   way (the next number is one past the largest; the seed and step are not kept);
// - sys.objects, sys.tables, sys.views, sys.columns, sys.triggers and
//   INFORMATION_SCHEMA.TABLES and .COLUMNS become the catalog's views (catalog.h),
//   standin_sys_objects and so on, and sysobjects (dbo.sysobjects) standin_sysobjects;
// - a binary literal of more than 16 hex digits (a picture, a hash) becomes X'...', which
//   SQLite would refuse as a number too big; a shorter one stays SQLite's number, as T-SQL
//   converts it in arithmetic (`flags & 0xf`), so that 0x1F2E stored in a varbinary column
//   is the number 7982 here;
// - COLLATE name: a case-insensitive collation (_CI_, DATABASE_DEFAULT) becomes NOCASE,
//   any other BINARY, since SQLite knows no others.
std::string rewriteTsqlForms(std::string text);

} // namespace standin
