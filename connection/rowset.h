#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace db {

// The rows of one result set as text, in the server's order. A NULL is a null QString.
struct RowSet {
    QStringList fieldNames;
    QList<bool> numericFields; // per column: whether the server's type is a number
    QList<QStringList> rows;
};

} // namespace db
