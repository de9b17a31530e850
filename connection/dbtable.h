#pragma once

#include "connection/dbconnection.h"
#include "connection/rowset.h"

#include "toolkit/dataset.h"

#include <QPointer>
#include <QString>

namespace db {

// A whole table read through a connection into memory: a data set with a current row that
// the company selector and the script run work on.
class DbTable : public toolkit::DataSet {
    Q_OBJECT
public:
    explicit DbTable(QObject *parent = nullptr);
    ~DbTable() override;

    DbConnection *connection() const { return m_connection; }
    // The table closes when this connection closes.
    void setConnection(DbConnection *connection);

    QString tableName() const { return m_tableName; }
    void setTableName(const QString &name) { m_tableName = name; }

    // Reads every row in the server's order (opening the connection if it is closed); the
    // first row becomes current, none when the table is empty. Throws DbError. Opening an
    // open table does nothing. The waits on the server go to `wait` (see DbConnection);
    // the rows read are installed, and the table's listeners told, on the calling thread.
    void open() { open(DbConnection::waitInPlace); }
    void open(const DbConnection::Wait &wait);
    // Closing a closed table does nothing.
    void close();

    bool isActive() const override { return m_active; }
    int recordCount() const override;
    QStringList fieldNames() const override;
    QString valueText(int row, int field) const override;

protected:
    bool isNumericField(int field) const override;

private:
    QPointer<DbConnection> m_connection;
    QString m_tableName;
    bool m_active = false;
    RowSet m_rows;
};

// The table name as a bracketed SQL Server identifier: "a]b" -> "[a]]b]".
QString quoteIdentifier(const QString &name);

} // namespace db
