#include "toolkit/dataset.h"

#include "toolkit/failure.h"

#include <cmath>

namespace toolkit {

int DataSet::fieldIndex(const QString &name) const
{
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void DataSet::setCurrentRow(int row)
{
    if (row < -1 || row >= recordCount())
        throw Failure(QStringLiteral("Row %1 is out of range.").arg(row));
    resetCurrentRow(row);
}

void DataSet::resetCurrentRow(int row)
{
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    Q_EMIT currentRowChanged(row);
}

QString DataSet::fieldText(const QString &name) const
{
    if (!isActive())
        throw Failure(QStringLiteral("The data set is closed."));
    const int field = fieldIndex(name);
    if (field < 0)
        throw Failure(QStringLiteral("Field '%1' not found.").arg(name));
    if (m_currentRow < 0)
        throw Failure(QStringLiteral("The data set has no current row."));
    return valueText(m_currentRow, field);
}

namespace {
bool readNumber(const QString &text, double *number)
{
    bool ok = false;
    *number = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(*number);
}
} // namespace

int DataSet::findRow(const QString &name, const QString &value) const
{
    const QList<int> rows = findRows(name, value);
    return rows.isEmpty() ? -1 : rows.first();
}

QList<int> DataSet::findRows(const QString &name, const QString &value) const
{
    if (!isActive())
        throw Failure(QStringLiteral("The data set is closed."));
    const int field = fieldIndex(name);
    if (field < 0)
        throw Failure(QStringLiteral("Field '%1' not found.").arg(name));

    const bool numeric = isNumericField(field);
    double wanted = 0;
    if (numeric && !readNumber(value, &wanted))
        return {};

    QList<int> rows;
    for (int row = 0; row < recordCount(); ++row) {
        const QString cell = valueText(row, field);
        bool match = false;
        if (numeric) {
            double have = 0;
            match = readNumber(cell, &have) && have == wanted;
        } else {
            match = cell == value;
        }
        if (match)
            rows.append(row);
    }
    return rows;
}

bool DataSet::locate(const QString &name, const QString &value)
{
    const int row = findRow(name, value);
    if (row < 0)
        return false;
    resetCurrentRow(row);
    return true;
}

Qt::Alignment DataSet::fieldAlignment(int field) const
{
    return isNumericField(field) ? Qt::AlignRight : Qt::AlignLeft;
}

int DataSet::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !isActive() ? 0 : recordCount();
}

int DataSet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !isActive() ? 0 : int(fieldNames().size());
}

QVariant DataSet::data(const QModelIndex &index, int role) const
{
    // Views ask for any cell at any time: answer only for cells that exist, never throw.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Asked while a view paints: a value that cannot be read shows as empty.
        try {
            return valueText(index.row(), index.column());
        } catch (...) {
            return {};
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(fieldAlignment(index.column()) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columnCount())
        return fieldNames().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace toolkit
