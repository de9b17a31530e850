#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

// A small notice in the middle of the screen that start-up is still connecting to the
// server: it appears when no window of the program has shown within a second of its
// making, repaints while the start waits on the server, and goes for good as soon as a
// window of the program shows (an error box, a message, the main window). It takes no
// focus and does not keep the program running.
class StartupNotice : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 1000;

    StartupNotice();
    ~StartupNotice() override;

    // The server named in the notice; set before the first wait on the server.
    void setServerName(const QString &name);
    // True once a window of the program has shown: the notice is hidden for good.
    bool isDone() const { return m_done; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void appear();
    void finish();

    QTimer m_delay;
    QLabel *m_text = nullptr;
    bool m_done = false;
};

// Tells the user once, in a plain message, that the settings file holds a fallback login
// that is not used, and why (see db::unusedFallbackLoginNotice); does nothing when there is
// nothing to tell. Called at the start, before the logins are tried.
void tellUnusedFallbackLogin(QWidget *parent);
