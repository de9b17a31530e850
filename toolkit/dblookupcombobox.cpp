/*
 * Keeps a key value and finds the chosen record by searching the list data set's key field for it
 * each time it is needed, through keyRow(), rather than holding a row. Painting, Text() and the
 * arrow keys all go through that search. DropDown() and CloseUp() switch m_listVisible and open or
 * hide the LookupList; the list's entryClicked and hidden signals come back into CloseUp(true) and
 * listHidden(). A new, changed or destroyed list source runs listSourceChanged(), which closes an
 * open list that can no longer be used. Every event override and slot runs inside toolkit::guarded
 * or guard, so a failure from the data set is reported instead of crossing Qt's frames.
 */
#include "toolkit/dblookupcombobox.h"
#include "toolkit/guard.h"

#include "toolkit/lookuplist.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace toolkit {

// Example: size 145x25, button 17 wide, left to right, 3-D: border 2, left = 145 - 2 - 17 = 126,
// giving the rect (126, 2, 17, 21).
QRect lookupButtonRect(QSize size, int buttonWidth, bool rightToLeft, bool ctl3D)
{
    const int border = ctl3D ? 2 : 1;
    const int left = rightToLeft ? border : size.width() - border - buttonWidth;
    return QRect(left, border, buttonWidth, size.height() - 2 * border);
}

namespace {
// Splits on ';' and trims each piece, so "a; ;b " gives {"a", "b"}.
QStringList fieldNames(const QString &names)
{
    QStringList result;
    for (const QString &name : names.split(QLatin1Char(';'))) {
        if (!name.trimmed().isEmpty())
            result.append(name.trimmed());
    }
    return result;
}
} // namespace

// Example: listField " ; " names nothing and keyField is "ID;Code", so the result is {"ID"}. When
// both are empty, the result is an empty list.
QStringList lookupListFields(const QString &listField, const QString &keyField)
{
    const QStringList names = fieldNames(listField);
    if (!names.isEmpty())
        return names;
    const QStringList keys = fieldNames(keyField);
    return keys.isEmpty() ? QStringList() : QStringList{keys.first()};
}

QString lookupDisplayField(const QString &listField, const QString &keyField)
{
    // value(0) gives an empty string for an empty list instead of failing.
    return lookupListFields(listField, keyField).value(0);
}

DbLookupComboBox::DbLookupComboBox(QWidget *parent) : QWidget(parent), m_list(new LookupList(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    resize(145, sizeHint().height());
    // Both list signals are wrapped in guard, so a failure while choosing a row is shown in the
    // error box.
    connect(m_list, &LookupList::entryClicked, this, guard([this] { CloseUp(true); }));
    connect(m_list, &LookupList::hidden, this, guard(this, &DbLookupComboBox::listHidden));
}

DbLookupComboBox::~DbLookupComboBox() = default;

void DbLookupComboBox::setKeyField(const QString &name)
{
    m_keyField = name;
    update();
}

void DbLookupComboBox::setListField(const QString &names)
{
    m_listField = names;
    update();
}

void DbLookupComboBox::setListSource(DataSource *source)
{
    // Returning early for the same source keeps the connections below from being made twice.
    if (m_listSource == source)
        return;
    if (m_listSource)
        disconnect(m_listSource, nullptr, this, nullptr);
    m_listSource = source;
    if (m_listSource) {
        connect(m_listSource, &DataSource::recordChanged, this,
                guard(this, &DbLookupComboBox::listSourceChanged));
        // The QPointer reads as null once the source is gone; this connection makes the box
        // recheck and repaint at that moment.
        connect(m_listSource, &QObject::destroyed, this,
                guard(this, &DbLookupComboBox::listSourceChanged));
    }
    // Runs for a null source too, so an open list whose source was removed is closed.
    listSourceChanged();
}

void DbLookupComboBox::setCtl3D(bool ctl3D)
{
    m_ctl3D = ctl3D;
    update();
}

DataSet *DbLookupComboBox::listDataSet() const
{
    return m_listSource ? m_listSource->dataSet() : nullptr;
}

bool DbLookupComboBox::ListActive() const
{
    const DataSet *set = listDataSet();
    // The key field and every list field, including the key field used as the fallback list field,
    // must exist in the open set.
    if (!set || !set->isActive() || set->fieldIndex(m_keyField) < 0)
        return false;
    const QStringList fields = lookupListFields(m_listField, m_keyField);
    return std::all_of(fields.begin(), fields.end(),
                       [set](const QString &name) { return set->fieldIndex(name) >= 0; });
}

int DbLookupComboBox::keyRow() const
{
    if (!m_keyValue.isValid() || !ListActive())
        return -1;
    // The key is searched as text, matching chooseRow(), which stores the key from valueText().
    return listDataSet()->findRow(m_keyField, m_keyValue.toString());
}

void DbLookupComboBox::setKeyValue(const QVariant &value)
{
    if (value == m_keyValue)
        return;
    m_keyValue = value;
    DataSet *set = listDataSet();
    // An invalid value, or a closed or missing set, only changes the stored key: the set's current
    // record stays where it is.
    if (set && set->isActive() && m_keyValue.isValid())
        set->locate(m_keyField, m_keyValue.toString());
    update();
}

QString DbLookupComboBox::Text() const
{
    const int row = keyRow();
    if (row < 0)
        return {};
    const DataSet *set = listDataSet();
    // The display field's column is looked up by name on each call, so a renamed ListField takes
    // effect at the next paint.
    return set->valueText(row, set->fieldIndex(lookupDisplayField(m_listField, m_keyField)));
}

void DbLookupComboBox::chooseRow(int row)
{
    DataSet *set = listDataSet();
    // The key is stored as text taken from the row, not in the type the caller first gave.
    m_keyValue = set->valueText(row, set->fieldIndex(m_keyField));
    set->setCurrentRow(row);
    update();
}

void DbLookupComboBox::moveChoice(int delta)
{
    // The caller makes sure the list is usable: here the set is used without a null check.
    const int records = listDataSet()->recordCount();
    if (records == 0)
        return;
    const int row = keyRow();
    // Example: 10 records, chosen row 9, delta +1: qBound(0, 10, 9) keeps row 9. With no chosen
    // record, row 0 is picked in either direction.
    chooseRow(row < 0 ? 0 : qBound(0, row + delta, records - 1));
}

void DbLookupComboBox::DropDown()
{
    if (m_listVisible || !ListActive())
        return;
    DataSet *set = listDataSet();
    QList<int> columns;
    // Columns follow the list field order; the first of them is the field the box itself shows.
    for (const QString &name : lookupListFields(m_listField, m_keyField))
        columns.append(set->fieldIndex(name));
    const int chosen = keyRow();
    constexpr int kDropDownRows = 7;
    m_listVisible = true;
    // The list starts on the chosen record, or on the set's current one when no record matches the
    // key. At most 7 rows show: a set of 3 records gives 3.
    m_list->open(set, columns, chosen >= 0 ? chosen : set->currentRow(),
                 qMin(kDropDownRows, set->recordCount()));
    update();
}

void DbLookupComboBox::CloseUp(bool accept)
{
    if (!m_listVisible)
        return;
    // The highlighted row is read before the list is hidden.
    const int row = m_list->highlightedRow();
    // Cleared before hide(), so a hidden signal sent from it finds m_listVisible false and
    // listHidden() does nothing.
    m_listVisible = false;
    m_list->hide();
    // The row is checked against the count again, as the set may have shrunk or closed while the
    // list was open.
    if (accept && row >= 0 && ListActive() && row < listDataSet()->recordCount())
        chooseRow(row);
    update();
}

void DbLookupComboBox::listHidden()
{
    // Hidden by a click outside it: closed without a choice.
    if (m_listVisible) {
        m_listVisible = false;
        update();
    }
}

void DbLookupComboBox::listSourceChanged()
{
    // A list that can no longer be used is closed without a choice; a usable one stays open.
    if (m_listVisible && !ListActive())
        CloseUp(false);
    update();
}

int DbLookupComboBox::buttonWidth() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

QSize DbLookupComboBox::sizeHint() const
{
    const int border = m_ctl3D ? 2 : 1;
    // Example: font height 16 with the 3-D look gives 16 + 2 * 2 + 4 = 24 pixels high.
    return QSize(145, fontMetrics().height() + 2 * border + 4);
}

bool DbLookupComboBox::event(QEvent *event)
{
    // Tab moves the focus on, as it does with the list closed; the open list closes first.
    if (event->type() == QEvent::KeyPress && m_listVisible) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            toolkit::guarded([this] { CloseUp(false); });
    }
    return QWidget::event(event);
}

void DbLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    toolkit::guarded([&] {
        const int key = event->key();
        // Up and Down are handled here only while the list can be used; otherwise they fall
        // through to the open list or to the base class.
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && ListActive()) {
            // Alt with an arrow toggles the list, and closing it this way accepts the highlighted
            // entry.
            if (event->modifiers() & Qt::AltModifier) {
                if (m_listVisible)
                    CloseUp(true);
                else
                    DropDown();
                event->accept();
                return;
            }
            if (!m_listVisible) {
                moveChoice(key == Qt::Key_Up ? -1 : 1);
                event->accept();
                return;
            }
        }
        // While open, the list takes every remaining key, and the event is accepted so that none
        // of them reaches the window.
        if (m_listVisible) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                CloseUp(true);
            else if (key == Qt::Key_Escape)
                CloseUp(false);
            else
                m_list->handleKey(event);
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event); // ignored: Esc and the like reach the window
    });
}

void DbLookupComboBox::mousePressEvent(QMouseEvent *event)
{
    toolkit::guarded([&] {
        if (event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        // The focus is taken before the list opens, so entered() comes first, and the popup's
        // later focus change is ignored by focusOutEvent.
        setFocus(Qt::MouseFocusReason);
        if (m_listVisible)
            CloseUp(false);
        else
            DropDown();
        event->accept();
    });
}

void DbLookupComboBox::focusInEvent(QFocusEvent *event)
{
    toolkit::guarded([&] {
        QWidget::focusInEvent(event);
        // m_entered keeps entered() from firing again when the focus returns from the popup or
        // another window.
        if (!m_entered) {
            m_entered = true;
            controlEntered();
        }
        update();
    });
}

void DbLookupComboBox::focusOutEvent(QFocusEvent *event)
{
    toolkit::guarded([&] {
        QWidget::focusOutEvent(event);
        // The list taking the keys, or another window coming to the front, is no exit: the
        // focus comes back here.
        const Qt::FocusReason reason = event->reason();
        if (m_entered && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            if (m_listVisible)
                CloseUp(false);
            // Cleared before controlExited() runs, so that the next focus-in counts as a new
            // entry.
            m_entered = false;
            controlExited();
        }
        update();
    });
}

void DbLookupComboBox::hideEvent(QHideEvent *event)
{
    toolkit::guarded([&] {
        CloseUp(false); // a list must not stay open under a box that is gone from the screen
        QWidget::hideEvent(event);
    });
}

void DbLookupComboBox::controlEntered()
{
    Q_EMIT entered();
}

void DbLookupComboBox::controlExited()
{
    Q_EMIT exited();
}

void DbLookupComboBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // The same border rule as lookupButtonRect() and sizeHint(), so that frame, button and text
    // line up.
    const int border = m_ctl3D ? 2 : 1;

    if (m_ctl3D) {
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.lineWidth = border;
        frame.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
    } else {
        painter.fillRect(rect(), palette().brush(QPalette::Base));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    const QRect buttonRect = lookupButtonRect(size(), buttonWidth(), rightToLeft, m_ctl3D);
    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = buttonRect;
    button.state |= m_listVisible ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, &painter, this);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = buttonRect.adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);

    // The area between the frame and the button; the text keeps a few pixels clear of both.
    QRect textArea = rect().adjusted(border, border, -border, -border);
    // The text area stops one pixel short of the button, on whichever side the button sits.
    if (rightToLeft)
        textArea.setLeft(buttonRect.right() + 1);
    else
        textArea.setRight(buttonRect.left() - 1);
    constexpr int kTextMargin = 4;
    const QRect textRect = textArea.adjusted(kTextMargin, 0, -kTextMargin, 0);
    QPalette::ColorRole textRole = QPalette::Text;
    // The focus highlight is drawn only while the list is closed; with the list open, the list
    // shows the selection.
    if (hasFocus() && !m_listVisible) {
        painter.fillRect(textArea, palette().brush(QPalette::Highlight));
        textRole = QPalette::HighlightedText;
    }
    // The frame, button and highlight are still drawn when the text is not.
    if (!paintsText())
        return;
    // A paint must not fail: a record that cannot be read is drawn as no text. Whoever
    // moves or reads the record in a handler hears of the failure.
    QString text;
    try {
        text = Text();
    } catch (...) {
        text.clear();
    }
    style()->drawItemText(
        &painter, textRect,
        int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft) | Qt::AlignVCenter),
        palette(), isEnabled(), text, textRole);
}

} // namespace toolkit
