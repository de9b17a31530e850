#pragma once

#include <QFrame>
#include <QList>

class QTableView;

namespace toolkit {

class DataSet;

// The drop-down list of a lookup combo box: a popup table over the list data set that
// shows the list fields. It never takes the keys itself: every key press is handed to the
// combo box, which gives back to the list the keys that move its highlight.
class LookupList : public QFrame {
    Q_OBJECT
public:
    explicit LookupList(QWidget *comboBox);

    // Shows `columns` of `dataSet`, in that order, below the combo box (above it when
    // the screen ends first), `visibleRows` rows high, with `highlightRow` highlighted.
    void open(DataSet *dataSet, const QList<int> &columns, int highlightRow, int visibleRows);

    // The highlighted row, -1 when none.
    int highlightedRow() const;

    // Lets the list act on a key the combo box does not handle itself.
    void handleKey(QKeyEvent *event);

    QTableView *view() const { return m_view; }

Q_SIGNALS:
    // An entry was clicked: it is the highlighted one now.
    void entryClicked();
    // The list has been hidden, by the combo box or by a click outside it.
    void hidden();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void placeUnder(int height);

    QWidget *m_comboBox;
    QTableView *m_view;
    bool m_handingBack = false;
};

} // namespace toolkit
