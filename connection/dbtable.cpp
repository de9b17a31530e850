#include "connection/dbtable.h"

#include "connection/dbconnection.h"
#include "connection/dberror.h"

namespace db {

QString quoteIdentifier(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1String("]"), QLatin1String("]]"));
    return QLatin1Char('[') + escaped + QLatin1Char(']');
}

DbTable::DbTable(QObject *parent) : toolkit::DataSet(parent) {}

DbTable::~DbTable() = default;

void DbTable::setConnection(DbConnection *connection)
{
    if (m_connection == connection)
        return;
    close();
    if (m_connection)
        disconnect(m_connection, nullptr, this, nullptr);
    m_connection = connection;
    if (m_connection)
        QObject::connect(m_connection, &DbConnection::aboutToClose, this, &DbTable::close);
}

void DbTable::open(const DbConnection::Wait &wait)
{
    if (m_active)
        return;
    if (!m_connection)
        throw DbError(QStringLiteral("The table '%1' has no connection.").arg(m_tableName));
    if (m_tableName.trimmed().isEmpty())
        throw DbError(QStringLiteral("The table has no name."));
    m_connection->open(wait);
    RowSet rows =
        m_connection->query(QStringLiteral("SELECT * FROM ") + quoteIdentifier(m_tableName), wait);
    beginResetModel();
    m_rows = std::move(rows);
    m_active = true;
    endResetModel();
    resetCurrentRow(m_rows.rows.isEmpty() ? -1 : 0);
    Q_EMIT activeChanged(true);
}

void DbTable::close()
{
    if (!m_active)
        return;
    beginResetModel();
    m_active = false;
    m_rows = RowSet();
    endResetModel();
    resetCurrentRow(-1);
    Q_EMIT activeChanged(false);
}

int DbTable::recordCount() const
{
    return m_active ? int(m_rows.rows.size()) : 0;
}

QStringList DbTable::fieldNames() const
{
    return m_active ? m_rows.fieldNames : QStringList();
}

QString DbTable::valueText(int row, int field) const
{
    if (!m_active)
        throw DbError(QStringLiteral("The table '%1' is closed.").arg(m_tableName));
    if (row < 0 || row >= m_rows.rows.size())
        throw DbError(
            QStringLiteral("Row %1 of table '%2' does not exist.").arg(row).arg(m_tableName));
    if (field < 0 || field >= m_rows.fieldNames.size())
        throw DbError(
            QStringLiteral("Field %1 of table '%2' does not exist.").arg(field).arg(m_tableName));
    return m_rows.rows.at(row).at(field);
}

bool DbTable::isNumericField(int field) const
{
    return field >= 0 && field < m_rows.numericFields.size() && m_rows.numericFields.at(field);
}

} // namespace db
