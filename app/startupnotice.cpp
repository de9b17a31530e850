#include "app/startupnotice.h"

#include "connection/fallbacklogin.h"
#include "toolkit/errorbox.h"
#include "toolkit/guard.h"
#include "toolkit/uifont.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {
const QString kConnecting = QStringLiteral("در حال اتصال به سرور ...");
} // namespace

StartupNotice::StartupNotice()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("StartupNotice"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setLayoutDirection(Qt::RightToLeft);
    setFont(toolkit::uiFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    m_text = new QLabel(kConnecting, frame);
    m_text->setObjectName(QStringLiteral("NoticeText"));
    m_text->setAlignment(Qt::AlignCenter);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(24, 14, 24, 14);
    inner->addWidget(m_text);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    m_delay.setSingleShot(true);
    m_delay.setTimerType(Qt::PreciseTimer);
    connect(&m_delay, &QTimer::timeout, this, toolkit::guard([this] { appear(); }));
    m_delay.start(kDelayMs);
    // Every window that shows passes here first; the first of ours ends the notice.
    qApp->installEventFilter(this);
}

StartupNotice::~StartupNotice()
{
    qApp->removeEventFilter(this);
}

void StartupNotice::setServerName(const QString &name)
{
    // The name reads left to right inside the right-to-left line.
    m_text->setText(kConnecting + QLatin1Char('\n') + QChar(0x2066) + name + QChar(0x2069));
}

bool StartupNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched != this) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->isWindow())
            finish();
    }
    return false;
}

void StartupNotice::appear()
{
    if (m_done)
        return;
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect placed = rect();
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
    show();
}

void StartupNotice::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_delay.stop();
    qApp->removeEventFilter(this);
    hide();
}

void tellUnusedFallbackLogin(QWidget *parent)
{
    const QString notice = db::unusedFallbackLoginNotice(db::readFallbackLogin());
    if (!notice.isEmpty())
        toolkit::showPlainMessage(notice, parent);
}
