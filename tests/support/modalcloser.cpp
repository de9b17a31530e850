#include "modalcloser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

ModalCloser::ModalCloser()
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalCloser::poll);
    m_timer.start();
}

ModalCloser::~ModalCloser() = default;

void ModalCloser::then(Action action)
{
    m_actions.append(std::move(action));
}

void ModalCloser::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == m_lastHandled)
        return;
    m_lastHandled = modal;
    modal->installEventFilter(this); // to see it hide: a dialog kept for reuse comes back
    if (m_actions.isEmpty()) {
        m_unexpected.append(QString::fromLatin1(modal->metaObject()->className()));
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            m_unexpected.last() += QStringLiteral(": ") + box->text();
        modal->close();
        return;
    }
    m_seenClasses.append(QString::fromLatin1(modal->metaObject()->className()));
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        m_seenTexts.append(box->text());
    Action action = m_actions.takeFirst();
    action(modal);
}

bool ModalCloser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && watched == m_lastHandled)
        m_lastHandled = nullptr;
    return QObject::eventFilter(watched, event);
}

ModalCloser::Action ModalCloser::pressKey(int key, Qt::KeyboardModifiers modifiers)
{
    return [key, modifiers](QWidget *modal) {
        QWidget *target = modal->focusWidget() ? modal->focusWidget() : modal;
        QTest::keyClick(target, Qt::Key(key), modifiers);
    };
}

ModalCloser::Action ModalCloser::closeWindow()
{
    return [](QWidget *modal) { modal->close(); };
}

ModalCloser::Action ModalCloser::clickButtonWithText(const QString &text)
{
    return [text](QWidget *modal) {
        for (QAbstractButton *button : modal->findChildren<QAbstractButton *>()) {
            if (button->text() == text && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        modal->close();
    };
}
