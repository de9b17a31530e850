#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

namespace toolkit {

// A read-only, row-by-row data set with a current row, as the data-aware controls need it.
// It is also a Qt table model (one column per field, one row per record), so lists and
// tables show it through model/view. The current row is -1 when the set is closed or empty.
class DataSet : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    virtual bool isActive() const = 0;
    virtual int recordCount() const = 0;
    virtual QStringList fieldNames() const = 0;

    // The column of a field; names match without regard to letter case. -1 when missing.
    int fieldIndex(const QString &name) const;

    // A field of a row as text (NULL reads as empty text). Throws Failure when the set is
    // closed, the field is missing or the row is out of range.
    virtual QString valueText(int row, int field) const = 0;

    // How a field's values are aligned when shown: numbers to the right, text to the left.
    Qt::Alignment fieldAlignment(int field) const;

    int currentRow() const { return m_currentRow; }
    // Moves the current row; listeners hear of every move, whoever made it.
    void setCurrentRow(int row);

    // The named field of the current row as text; throws Failure as valueText does, and
    // when there is no current row.
    QString fieldText(const QString &name) const;

    // The first row whose field `name` equals `value`, or -1. Text fields compare exactly
    // and case-sensitively; numeric fields compare as numbers when `value` reads as one
    // (blanks around it allowed), otherwise nothing matches. Throws Failure for a closed
    // set or a missing field.
    int findRow(const QString &name, const QString &value) const;
    // Every row that matches so, in order.
    QList<int> findRows(const QString &name, const QString &value) const;

    // Makes the row findRow gives current. No match leaves the current row; returns
    // whether a row matched.
    bool locate(const QString &name, const QString &value);

    // The model face: records and fields of an open set, field names as column headers.
    int rowCount(const QModelIndex &parent = QModelIndex()) const final;
    int columnCount(const QModelIndex &parent = QModelIndex()) const final;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const final;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const final;

Q_SIGNALS:
    void currentRowChanged(int row);
    void activeChanged(bool active);

protected:
    // Whether column `field` holds numbers; decides how locate compares.
    virtual bool isNumericField(int field) const = 0;
    // For subclasses opening and closing: sets the row without the range check.
    // Subclasses wrap changes of their rows in beginResetModel()/endResetModel().
    void resetCurrentRow(int row);

private:
    int m_currentRow = -1;
};

} // namespace toolkit
