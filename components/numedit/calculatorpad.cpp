/*
 * Shows a grid of calculator buttons under a display label and feeds both button clicks and typed
 * keys into one CalculatorEngine through press. After each key the label shows the engine's text;
 * an associated line edit, when set, receives each changed display that is not an error, and
 * completing a calculation emits result. Each show restarts the engine from the associate's
 * number.
 */
#include "components/numedit/calculatorpad.h"

#include "components/numedit/numbertext.h"
#include "toolkit/guardedapplication.h"
#include "toolkit/uifont.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <optional>

using Key = CalculatorEngine::Key;

namespace {

// Return, Enter, Backspace, Escape and F9 map by key code; other keys only by text of exactly one
// character, which must be a digit or one of the operator signs.
std::optional<Key> keyFor(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Key::Equals;
    case Qt::Key_Backspace:
        return Key::Backspace;
    case Qt::Key_Escape:
        return Key::Clear;
    case Qt::Key_F9:
        return Key::Sign;
    default:
        break;
    }
    if (event.text().size() != 1)
        return std::nullopt;
    const QChar c = numbertext::toAsciiDigit(event.text().front());
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return CalculatorEngine::digit(c.unicode() - u'0');
    switch (c.unicode()) {
    case u'.':
        return Key::Point;
    case u'+':
        return Key::Add;
    case u'-':
        return Key::Subtract;
    case u'*':
        return Key::Multiply;
    case u'/':
        return Key::Divide;
    case u'%':
        return Key::Percent;
    case u'=':
        return Key::Equals;
    default:
        return std::nullopt;
    }
}

} // namespace

CalculatorPad::CalculatorPad(QWidget *parent) : QFrame(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setLayoutDirection(Qt::LeftToRight); // a calculator reads left to right in any window
    setFont(toolkit::uiFont());

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);

    m_display = new QLabel(this);
    m_display->setObjectName(QStringLiteral("display"));
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_display->setFrameShape(QFrame::StyledPanel);
    m_display->setAutoFillBackground(true);
    m_display->setBackgroundRole(QPalette::Base);
    m_display->setMinimumHeight(24);
    QFont displayFont = font();
    displayFont.setPixelSize(14);
    m_display->setFont(displayFont);
    grid->addWidget(m_display, 0, 0, 1, 4);

    addKey(1, 0, QStringLiteral("C"), Key::Clear, QStringLiteral("clear"));
    addKey(1, 1, QStringLiteral("\u2190"), Key::Backspace, QStringLiteral("backspace"));
    addKey(1, 2, QStringLiteral("%"), Key::Percent, QStringLiteral("percent"));
    addKey(1, 3, QStringLiteral("\u00F7"), Key::Divide, QStringLiteral("divide"));
    const int digitRows[3][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int d = digitRows[r][c];
            addKey(r + 2, c, QString::number(d), CalculatorEngine::digit(d),
                   QStringLiteral("digit%1").arg(d));
        }
    }
    addKey(2, 3, QStringLiteral("\u00D7"), Key::Multiply, QStringLiteral("multiply"));
    addKey(3, 3, QStringLiteral("\u2212"), Key::Subtract, QStringLiteral("subtract"));
    addKey(4, 3, QStringLiteral("+"), Key::Add, QStringLiteral("add"));
    addKey(5, 0, QStringLiteral("\u00B1"), Key::Sign, QStringLiteral("sign"));
    addKey(5, 1, QStringLiteral("0"), Key::Digit0, QStringLiteral("digit0"));
    addKey(5, 2, QStringLiteral("."), Key::Point, QStringLiteral("point"));
    addKey(5, 3, QStringLiteral("="), Key::Equals, QStringLiteral("equals"));

    m_display->setText(m_engine.display());
    adjustSize();
    // Fixed at the size the grid asks for, with every button 36 x 28.
    setFixedSize(sizeHint());
}

void CalculatorPad::addKey(int row, int column, const QString &caption, Key key,
                           const QString &name)
{
    auto *button = new QToolButton(this);
    button->setText(caption);
    button->setObjectName(name);
    // The buttons never take the focus, so typed keys keep reaching the pad's keyPressEvent.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(36, 28);
    connect(button, &QToolButton::clicked, this,
            [this, key] { toolkit::GuardedApplication::guarded([&] { press(key); }); });
    static_cast<QGridLayout *>(layout())->addWidget(button, row, column);
}

void CalculatorPad::setAssociate(QLineEdit *associate)
{
    m_associate = associate;
    // An associate holding text that is not a number is reset to "0", so the engine can start from
    // it.
    if (associate && !numbertext::isNumberText(associate->text()))
        associate->setText(QStringLiteral("0"));
}

QString CalculatorPad::displayText() const
{
    return m_display->text();
}

void CalculatorPad::press(Key key)
{
    const QString before = m_engine.display();
    m_engine.press(key);
    const QString shown = m_engine.display();
    m_display->setText(shown);
    // An error state is only shown: the associate keeps its last number.
    if (m_associate && shown != before && !m_engine.hasError())
        m_associate->setText(shown);
    if (m_engine.completed())
        emit result();
}

void CalculatorPad::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (m_associate && !numbertext::isNumberText(m_associate->text()))
        m_associate->setText(QStringLiteral("0"));
    // Each show starts a fresh calculation from the associate's current number, or 0 without one.
    m_engine.start(m_associate ? numbertext::ParseNumber(m_associate->text()) : 0);
    m_display->setText(m_engine.display());
}

void CalculatorPad::keyPressEvent(QKeyEvent *event)
{
    const std::optional<Key> key = keyFor(*event);
    // Keys with Ctrl or Alt go to the base class, so shortcuts are not taken as calculator keys.
    if (!key || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QFrame::keyPressEvent(event);
        return;
    }
    toolkit::GuardedApplication::guarded([&] { press(*key); });
    event->accept();
}
