// The script view's caret, selection, keys, mouse and clipboard.
#include "components/scriptview/scriptview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace {
constexpr int kAutoScrollMilliseconds = 50;
} // namespace

QString ScriptView::selectedText() const
{
    return textposition::textBetween(m_script, m_anchor, m_cursor);
}

void ScriptView::selectAll()
{
    m_anchor = TextPosition{};
    m_cursor = textposition::endOfText(m_script);
    m_preferredX = -1;
    viewport()->update();
}

void ScriptView::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void ScriptView::setCursorPosition(TextPosition at, bool keepAnchor)
{
    m_cursor = textposition::clamped(m_script, at);
    if (!keepAnchor)
        m_anchor = m_cursor;
    m_preferredX = -1;
    ensureCursorVisible();
    viewport()->update();
}

void ScriptView::ensureCursorVisible()
{
    if (lineCount() == 0)
        return;
    QScrollBar *vertical = verticalScrollBar();
    const qsizetype visible = visibleLineCount();
    if (m_cursor.line < firstVisibleLine())
        vertical->setValue(int(m_cursor.line));
    else if (m_cursor.line >= firstVisibleLine() + visible)
        vertical->setValue(int(m_cursor.line - visible + 1));

    const qreal x = m_layouts.xOfColumn(m_cursor.line, m_cursor.column);
    updateScrollBars(); // the caret's line may be wider than the estimate
    QScrollBar *horizontal = horizontalScrollBar();
    const int width = viewport()->width() - 2 * kMargin;
    if (x < horizontal->value())
        horizontal->setValue(int(x) - width / 4);
    else if (x > horizontal->value() + width - 1)
        horizontal->setValue(int(x) - width + width / 4);
}

TextPosition ScriptView::positionAt(QPoint point)
{
    if (lineCount() == 0)
        return {};
    const qsizetype row = point.y() < kMargin ? -1 : (point.y() - kMargin) / m_lineHeight;
    const qsizetype line = qBound<qsizetype>(0, firstVisibleLine() + row, lineCount() - 1);
    const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
    return {line, m_layouts.columnAtX(line, x)};
}

void ScriptView::moveVertically(qsizetype lines, bool keepAnchor)
{
    if (lineCount() == 0)
        return;
    const qreal x =
        m_preferredX >= 0 ? m_preferredX : m_layouts.xOfColumn(m_cursor.line, m_cursor.column);
    const qsizetype target = qBound<qsizetype>(0, m_cursor.line + lines, lineCount() - 1);
    setCursorPosition({target, m_layouts.columnAtX(target, x)}, keepAnchor);
    m_preferredX = x; // the next move up or down aims at the same place
}

bool ScriptView::handleNavigationKey(QKeyEvent *event)
{
    using Key = QKeySequence::StandardKey;
    const ScriptText &s = m_script;
    const qsizetype page = visibleLineCount();
    struct Move {
        Key move;
        Key select;
        std::function<void(bool keepAnchor)> act;
    };
    const auto to = [this](auto position) {
        return [this, position](bool keep) { setCursorPosition(position(), keep); };
    };
    const Move moves[] = {
        {Key::MoveToNextChar, Key::SelectNextChar,
         to([&] { return textposition::nextCharacter(s, m_cursor); })},
        {Key::MoveToPreviousChar, Key::SelectPreviousChar,
         to([&] { return textposition::previousCharacter(s, m_cursor); })},
        {Key::MoveToNextWord, Key::SelectNextWord,
         to([&] { return textposition::nextWord(s, m_cursor); })},
        {Key::MoveToPreviousWord, Key::SelectPreviousWord,
         to([&] { return textposition::previousWord(s, m_cursor); })},
        {Key::MoveToStartOfLine, Key::SelectStartOfLine, to([&] {
             return TextPosition{m_cursor.line, 0};
         })},
        {Key::MoveToEndOfLine, Key::SelectEndOfLine, to([&] {
             return TextPosition{m_cursor.line, s.lineCount() ? s.lineLength(m_cursor.line) : 0};
         })},
        {Key::MoveToStartOfDocument, Key::SelectStartOfDocument, to([] { return TextPosition{}; })},
        {Key::MoveToEndOfDocument, Key::SelectEndOfDocument,
         to([&] { return textposition::endOfText(s); })},
        {Key::MoveToNextLine, Key::SelectNextLine, [this](bool k) { moveVertically(1, k); }},
        {Key::MoveToPreviousLine, Key::SelectPreviousLine,
         [this](bool k) { moveVertically(-1, k); }},
        {Key::MoveToNextPage, Key::SelectNextPage,
         [this, page](bool k) {
             verticalScrollBar()->setValue(int(firstVisibleLine() + page));
             moveVertically(page, k);
         }},
        {Key::MoveToPreviousPage, Key::SelectPreviousPage,
         [this, page](bool k) {
             verticalScrollBar()->setValue(int(firstVisibleLine() - page));
             moveVertically(-page, k);
         }},
    };
    for (const Move &m : moves) {
        if (event->matches(m.move) || event->matches(m.select)) {
            m.act(event->matches(m.select));
            return true;
        }
    }
    return false;
}

void ScriptView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (!handleNavigationKey(event)) {
        // Not ours (Esc, Tab, Enter, letters): the window may want it.
        event->ignore();
        return;
    }
    event->accept();
}

void ScriptView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    setCursorPosition(positionAt(event->position().toPoint()), extend);
    m_selecting = true;
}

void ScriptView::dragTo(QPoint point)
{
    m_dragPoint = point;
    setCursorPosition(positionAt(point), true);
}

void ScriptView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    dragTo(event->position().toPoint());
    // Past the edge the view scrolls on by itself while the button stays down.
    if (viewport()->rect().contains(m_dragPoint))
        m_autoScroll.stop();
    else if (!m_autoScroll.isActive())
        m_autoScroll.start(kAutoScrollMilliseconds, this);
}

void ScriptView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    m_autoScroll.stop();
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void ScriptView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || lineCount() == 0)
        return;
    const TextPosition at = positionAt(event->position().toPoint());
    const auto [first, last] = textposition::wordAround(m_script, at);
    setCursorPosition({at.line, first});
    setCursorPosition({at.line, last}, true);
}

void ScriptView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_autoScroll.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    // Move the caret one line or a few characters toward the pointer per tick.
    const QRect area = viewport()->rect();
    QPoint target = m_dragPoint;
    if (target.y() < area.top())
        target.setY(area.top() - m_lineHeight + kMargin);
    else if (target.y() > area.bottom())
        target.setY(area.bottom() + m_lineHeight);
    if (target.x() < area.left())
        target.setX(area.left() - horizontalScrollBar()->singleStep());
    else if (target.x() > area.right())
        target.setX(area.right() + horizontalScrollBar()->singleStep());
    setCursorPosition(positionAt(target), true);
}

void ScriptView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void ScriptView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
