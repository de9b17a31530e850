#pragma once

#include "toolkit/datasource.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace toolkit {

class LookupList;

// The drop-down button's place: `buttonWidth` wide, inside the frame (2 pixels with the
// 3-D look, 1 without), at the right edge, or at the left edge right to left.
QRect lookupButtonRect(QSize size, int buttonWidth, bool rightToLeft, bool ctl3D);

// The fields a lookup list shows: the ";"-separated names of `listField`, blanks around a
// name dropped and empty names skipped; the first name of `keyField`, read the same way,
// when the list field names none.
QStringList lookupListFields(const QString &listField, const QString &keyField);

// The field whose value stands for the chosen record, in the box and in anything that
// covers it: the first of the list's fields, empty when there is none.
QString lookupDisplayField(const QString &listField, const QString &keyField);

// A data-aware drop-down list for picking one record of a list data set, found through
// `ListSource`. The chosen record is the one whose `KeyField` equals `KeyValue`; the box
// shows its first list field. Choosing a record, with the keys or in the list, makes it
// the list data set's current record.
//
// Keys: with the list closed, Up and Down choose the previous and next record (the first
// when none is chosen); Alt+Up and Alt+Down open a closed list and close an open one,
// accepting the highlighted entry; while the list is open every other key goes to it
// (Enter accepts, Esc cancels).
class DbLookupComboBox : public QWidget {
    Q_OBJECT
public:
    explicit DbLookupComboBox(QWidget *parent = nullptr);
    ~DbLookupComboBox() override;

    QString KeyField() const { return m_keyField; }
    void setKeyField(const QString &name);

    QString ListField() const { return m_listField; }
    void setListField(const QString &names);

    DataSource *ListSource() const { return m_listSource; }
    void setListSource(DataSource *source);

    // Setting a different value makes the first record with that key the list data set's
    // current record, when there is one. An invalid QVariant means no value. Throws
    // Failure when the list data set is open but has no key field.
    QVariant KeyValue() const { return m_keyValue; }
    void setKeyValue(const QVariant &value);

    // The 3-D look: a sunken two-pixel frame instead of a flat one-pixel line.
    bool Ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool ctl3D);

    // The list can be used: the list data set is open and has the key and list fields.
    bool ListActive() const;
    // Opens the list if it is closed and can be used.
    void DropDown();
    // Closes an open list; `accept` chooses its highlighted entry.
    void CloseUp(bool accept);
    // Whether the list is dropped down.
    bool ListVisible() const { return m_listVisible; }

    // The text shown: the first list field of the chosen record, empty when none.
    QString Text() const;

    // The drop-down button's width: the style's vertical scroll bar width.
    int buttonWidth() const;

    LookupList *list() const { return m_list; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // The control has gained or lost the focus within its window. Opening the list, or
    // another window becoming active, does neither.
    void entered();
    void exited();

protected:
    // Focus notifications as entered()/exited() tell them; subclasses call these last.
    virtual void controlEntered();
    virtual void controlExited();
    // Whether the box draws the chosen record's text; false for a box whose text area a
    // control of its own covers, so that none of it shows round that control's edges.
    virtual bool paintsText() const { return true; }

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    DataSet *listDataSet() const;
    // The row of the chosen record, -1 when none. Throws only what reading the list data
    // set throws.
    int keyRow() const;
    void chooseRow(int row);
    void moveChoice(int delta);
    void listSourceChanged();
    void listHidden();

    QString m_keyField;
    QString m_listField;
    QPointer<DataSource> m_listSource;
    QVariant m_keyValue;
    bool m_ctl3D = true;
    bool m_listVisible = false;
    bool m_entered = false;
    LookupList *m_list;
};

} // namespace toolkit
