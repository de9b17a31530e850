#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers modal windows from a test: each time a modal window becomes active, the next
// queued action runs on it (read its text, press a key, click a button). Polls on a short
// timer inside the modal loop, so no test sleeps. A modal window with no action queued is
// recorded in unexpected() and closed.
class ModalCloser : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(QWidget *modal)>;

    ModalCloser();
    ~ModalCloser() override;

    // Queues an action for the next modal window that appears.
    void then(Action action);

    // Convenience actions.
    static Action pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static Action closeWindow(); // as the title bar's close button does
    static Action clickButtonWithText(const QString &text);

    // The text of every message box answered so far (QMessageBox::text()).
    const QStringList &seenTexts() const { return m_seenTexts; }
    // Modal windows seen so far, by class name.
    const QStringList &seenClasses() const { return m_seenClasses; }
    int pending() const { return int(m_actions.size()); }
    // Modal windows that appeared with no action queued: recorded by class name and
    // closed, so that a test fails on them instead of hanging.
    const QStringList &unexpected() const { return m_unexpected; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();

    QTimer m_timer;
    QList<Action> m_actions;
    QPointer<QWidget> m_lastHandled;
    QStringList m_seenTexts;
    QStringList m_seenClasses;
    QStringList m_unexpected;
};
