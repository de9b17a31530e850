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
    if (row < -1 || row >= rowCount())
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

bool DataSet::locate(const QString &name, const QString &value)
{
    if (!isActive())
        throw Failure(QStringLiteral("The data set is closed."));
    const int field = fieldIndex(name);
    if (field < 0)
        throw Failure(QStringLiteral("Field '%1' not found.").arg(name));

    const bool numeric = isNumericField(field);
    double wanted = 0;
    if (numeric && !readNumber(value, &wanted))
        return false;

    for (int row = 0; row < rowCount(); ++row) {
        const QString cell = valueText(row, field);
        bool match = false;
        if (numeric) {
            double have = 0;
            match = readNumber(cell, &have) && have == wanted;
        } else {
            match = cell == value;
        }
        if (match) {
            resetCurrentRow(row);
            return true;
        }
    }
    return false;
}

} // namespace toolkit
