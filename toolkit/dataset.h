#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace toolkit {

// A read-only, row-by-row data set with a current row, as the data-aware controls need it.
// The current row is -1 when the set is closed or empty.
class DataSet : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isActive() const = 0;
    virtual int rowCount() const = 0;
    virtual QStringList fieldNames() const = 0;

    // The column of a field; names match without regard to letter case. -1 when missing.
    int fieldIndex(const QString &name) const;

    // A field of a row as text (NULL reads as empty text). Throws Failure when the set is
    // closed, the field is missing or the row is out of range.
    virtual QString valueText(int row, int field) const = 0;

    int currentRow() const { return m_currentRow; }
    // Moves the current row; listeners hear of every move, whoever made it.
    void setCurrentRow(int row);

    // The named field of the current row as text; throws Failure as valueText does, and
    // when there is no current row.
    QString fieldText(const QString &name) const;

    // Makes the first row whose field `name` equals `value` current. Text fields compare
    // exactly and case-sensitively; numeric fields compare as numbers when `value` reads
    // as one (blanks around it allowed), otherwise nothing matches. No match leaves the
    // current row; returns whether a row matched. Throws Failure for a missing field.
    bool locate(const QString &name, const QString &value);

Q_SIGNALS:
    void currentRowChanged(int row);
    void activeChanged(bool active);

protected:
    // Whether column `field` holds numbers; decides how locate compares.
    virtual bool isNumericField(int field) const = 0;
    // For subclasses opening and closing: sets the row without the range check.
    void resetCurrentRow(int row);

private:
    int m_currentRow = -1;
};

} // namespace toolkit
