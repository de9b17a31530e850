#pragma once

#include "components/scriptview/linelayouts.h"
#include "components/scriptview/textposition.h"
#include "script/scripttext.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

class QPainter;
class WidestLineScan;

// A read-only view of a script of any size. It holds the text once (ScriptText: the text,
// or a cp1256 file's bytes, and an index of line starts), paints only the lines on screen
// and shapes each of them as a left-to-right paragraph. The user scrolls by wheel, bars and
// keys, selects with the mouse and Shift+keys, and copies with Ctrl+C.
//
// Reading the text, for whoever runs it: lineCount() and line(i) give the lines in view
// order, each without its line break.
//     for (qsizetype i = 0; i < view.lineCount(); ++i) use(view.line(i));
// A final line break gives no extra empty line. For reading every line of a large script,
// script().line(i, buffer) gives each without a string of its own.
class ScriptView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ScriptView(QWidget *parent = nullptr);
    ~ScriptView() override;

    // Shows `script` in place of the whole current text, scrolled to its top.
    void setScript(ScriptText script);
    // Splits `text` into lines and shows it.
    void setPlainText(const QString &text);
    void clear();

    const ScriptText &script() const { return m_script; }
    qsizetype lineCount() const { return m_script.lineCount(); }
    // Not to be kept beyond the text's replacement or clearing (see ScriptText::line).
    QString line(qsizetype index) const { return m_script.line(index); }
    // A copy of every line joined by "\n"; for small texts and tests.
    QString toPlainText() const;

    bool isReadOnly() const { return true; }

    TextPosition cursorPosition() const { return m_cursor; }
    // Moves the caret; with `keepAnchor` the selection runs from the anchor to it.
    void setCursorPosition(TextPosition at, bool keepAnchor = false);
    bool hasSelection() const { return m_anchor != m_cursor; }
    QString selectedText() const;
    void selectAll();
    // Puts the selection on the clipboard as text.
    void copy() const;

    qsizetype firstVisibleLine() const;
    // Lines that fit whole in the viewport.
    qsizetype visibleLineCount() const;
    int lineHeight() const { return m_lineHeight; }
    // The width the horizontal bar spans: the widest line known so far, at least the
    // exact width of every line laid out.
    qreal contentWidth() const;
    // True once the widest line of the whole text is known (a scan runs after a load).
    bool contentWidthSettled() const;
    // Completes that scan at once.
    void settleContentWidth();
    // The rectangle of a line in viewport coordinates (may lie outside the viewport).
    QRect lineRect(qsizetype line) const;
    // Where the caret stands at `at`, in viewport coordinates: as tall as a line, as wide as
    // the caret. Follows the line's shaping, so inside a Persian word it moves leftwards.
    QRect cursorRect(TextPosition at);

Q_SIGNALS:
    // The scan for the widest line has finished; the horizontal bar now spans it.
    void contentWidthChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Room between the frame and the text, as a memo leaves it.
    static constexpr int kMargin = 2;

    // Draws one line; may throw (its layout needs memory), paintEvent() catches.
    void paintLine(QPainter &painter, qsizetype line, const QRect &dirty);
    void resetLayouts();
    void updateScrollBars();
    void ensureCursorVisible();
    TextPosition positionAt(QPoint viewportPoint);
    void moveVertically(qsizetype lines, bool keepAnchor);
    bool handleNavigationKey(QKeyEvent *event);
    void dragTo(QPoint viewportPoint);
    qreal tabDistance() const;
    qreal provisionalWidth() const;
    void scanFinished();

    ScriptText m_script;
    LineLayouts m_layouts;
    WidestLineScan *m_scan = nullptr;
    qreal m_scannedWidth = 0; // the widest line found by the scan, exact where it could be
    int m_lineHeight = 1;
    TextPosition m_cursor;
    TextPosition m_anchor;
    qreal m_preferredX = -1; // kept while moving up and down
    bool m_selecting = false;
    QPoint m_dragPoint;
    QBasicTimer m_autoScroll;
};
