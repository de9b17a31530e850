/*
 * A popup frame wrapping a table view that serves as a combo box's drop-down. open() sets the
 * model, shows only the chosen columns in order, sizes rows from the font, sets the highlight,
 * then places and shows the frame. Key presses on the view are caught by eventFilter() and sent to
 * the combo box; keys that come back through handleKey() pass the filter because m_handingBack is
 * set. mousePressEvent() keeps a closing click from reopening the list, and hideEvent() emits
 * hidden().
 */
#include "toolkit/lookuplist.h"

#include "toolkit/dataset.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace toolkit {

// As a Qt::Popup the frame closes when the user clicks outside it.
LookupList::LookupList(QWidget *comboBox)
    : QFrame(comboBox, Qt::Popup), m_comboBox(comboBox), m_view(new QTableView(this))
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    auto *layout = new QVBoxLayout(this);
    // The one-pixel margins keep the view clear of the one-pixel box drawn by the frame.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_view);

    m_view->setFrameStyle(QFrame::NoFrame);
    m_view->setMinimumSize(1, 1); // the list is as high as its rows, however few
    m_view->setShowGrid(false);
    m_view->horizontalHeader()->hide();
    m_view->verticalHeader()->hide();
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setWordWrap(false);
    m_view->setTabKeyNavigation(false);
    // Without mouse tracking, entered() would fire only while a button is held, and the highlight
    // would not follow the mouse.
    m_view->setMouseTracking(true);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lets the row height set in open() go below the header's default minimum section size.
    m_view->verticalHeader()->setMinimumSectionSize(1);
    m_view->installEventFilter(this);

    // The highlight follows the mouse; a click chooses.
    connect(m_view, &QAbstractItemView::entered, m_view,
            [this](const QModelIndex &index) { m_view->setCurrentIndex(index); });
    connect(m_view, &QAbstractItemView::clicked, this, &LookupList::entryClicked);
}

void LookupList::open(DataSet *dataSet, const QList<int> &columns, int highlightRow,
                      int visibleRows)
{
    // Copied on every open so the list matches the combo box as it is now; the row height below is
    // measured with this font.
    setFont(m_comboBox->font());
    setLayoutDirection(m_comboBox->layoutDirection());
    // Setting the same model again would reset the view's state.
    if (m_view->model() != dataSet)
        m_view->setModel(dataSet);

    QHeaderView *header = m_view->horizontalHeader();
    for (int column = 0; column < dataSet->columnCount(); ++column)
        m_view->setColumnHidden(column, !columns.contains(column));
    // Moves each listed column to visual position i in turn: for columns {3, 1}, column 3 goes to
    // position 0, then column 1 to position 1.
    for (int i = 0; i < columns.size(); ++i)
        header->moveSection(header->visualIndex(columns.at(i)), i);
    header->setStretchLastSection(true);
    // A single column needs no sizing: the stretched last section fills the width.
    if (columns.size() > 1)
        m_view->resizeColumnsToContents();

    const int rowHeight = fontMetrics().height() + 2;
    m_view->verticalHeader()->setDefaultSectionSize(rowHeight);

    const QModelIndex highlight =
        highlightRow >= 0 ? dataSet->index(highlightRow, columns.value(0)) : QModelIndex();
    m_view->setCurrentIndex(highlight);
    // Clears any row still selected from an earlier opening.
    if (!highlight.isValid())
        m_view->clearSelection();

    // Rows, plus the frame line and layout margin on each side: 5 rows of 18 pixels with a line
    // width of 1 give 90 + 4 = 94.
    placeUnder(qMax(1, visibleRows) * rowHeight + 2 * (lineWidth() + 1));
    // Undoes the flag that mousePressEvent() may have set when the list was last closed.
    setAttribute(Qt::WA_NoMouseReplay, false);
    show();
    // With focus on the view, its key presses reach the event filter.
    m_view->setFocus(Qt::PopupFocusReason);
    if (highlight.isValid())
        m_view->scrollTo(highlight, QAbstractItemView::PositionAtCenter);
}

void LookupList::placeUnder(int height)
{
    const QRect combo(m_comboBox->mapToGlobal(QPoint(0, 0)), m_comboBox->size());
    QRect list(combo.left(), combo.bottom() + 1, combo.width(), height);
    if (const QScreen *screen = m_comboBox->screen()) {
        const QRect available = screen->availableGeometry();
        // Flips above the combo box only when the list fits there; otherwise it stays below even
        // if it runs past the screen.
        if (list.bottom() > available.bottom() && combo.top() - height >= available.top())
            list.moveBottom(combo.top() - 1);
        if (list.right() > available.right())
            list.moveRight(available.right());
        if (list.left() < available.left())
            list.moveLeft(available.left());
    }
    setGeometry(list);
}

int LookupList::highlightedRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void LookupList::handleKey(QKeyEvent *event)
{
    // The flag lets this event through eventFilter(); without it the key would go back to the
    // combo box, which would hand it back again without end.
    m_handingBack = true;
    QCoreApplication::sendEvent(m_view, event);
    m_handingBack = false;
}

bool LookupList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress && !m_handingBack) {
        QCoreApplication::sendEvent(m_comboBox, event);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void LookupList::mousePressEvent(QMouseEvent *event)
{
    // A press on the combo box closes the list; it must not open it again at once.
    const QPoint onCombo = m_comboBox->mapFromGlobal(event->globalPosition().toPoint());
    // Keeps Qt from replaying the closing press to the combo box, which would open the list again.
    if (m_comboBox->rect().contains(onCombo))
        setAttribute(Qt::WA_NoMouseReplay);
    QFrame::mousePressEvent(event);
}

void LookupList::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Emitted after the base handling, so the frame is already hidden when receivers run.
    Q_EMIT hidden();
}

} // namespace toolkit
