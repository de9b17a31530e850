#pragma once

#include <QList>
#include <QString>

namespace db {

// One "key=value" item of an OLE DB style connection string.
struct OleDbItem {
    QString key; // lower case, inner blanks collapsed
    QString value;
};

// Splits a connection string by the OLE DB rules: items separated by ";", "==" in a key
// stands for "=", blanks around keys and unquoted values ignored, a value may be quoted with
// " or ' and the quote doubled inside it. Empty items are skipped. Throws DbError, naming the
// item by its number and never quoting a value, when the string is malformed.
QList<OleDbItem> parseOleDbString(const QString &text);

} // namespace db
