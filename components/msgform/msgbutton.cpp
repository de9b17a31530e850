/*
 * Shows a msgwindow::ButtonState on a push button: setState applies its shown and default flags to
 * the widget and keeps the rest, and state() reads the widget's own flags back over that copy.
 * Captions and icons are set apart, by showStockLook or setGlyph.
 */
#include "components/msgform/msgbutton.h"

#include "components/msgform/msgpictures.h"

#include <QStyle>

using msgwindow::StockRole;

MsgButton::MsgButton(QWidget *parent) : QPushButton(parent)
{
    setIconSize(QSize(18, 18));
}

void MsgButton::setState(const msgwindow::ButtonState &state)
{
    m_state = state;
    setHidden(!state.shown);
    setDefault(state.isDefault);
}

msgwindow::ButtonState MsgButton::state() const
{
    // Shown and default are read from the widget, not m_state, since either can change on the
    // widget after setState.
    msgwindow::ButtonState current = m_state;
    current.shown = !isHidden();
    current.isDefault = isDefault();
    return current;
}

void MsgButton::showStockLook(StockRole role)
{
    QStyle::StandardPixmap pixmap = QStyle::SP_DialogOkButton;
    QString caption;
    switch (role) {
    case StockRole::Ok:
        pixmap = QStyle::SP_DialogOkButton;
        caption = tr("OK");
        break;
    case StockRole::Cancel:
        pixmap = QStyle::SP_DialogCancelButton;
        caption = tr("Cancel");
        break;
    case StockRole::Yes:
        pixmap = QStyle::SP_DialogYesButton;
        caption = tr("&Yes");
        break;
    case StockRole::No:
        pixmap = QStyle::SP_DialogNoButton;
        caption = tr("&No");
        break;
    case StockRole::None:
        // None changes nothing: icon, caption and glyph all stay.
        return;
    }
    // Cleared so that glyph() no longer reports a custom image that the stock icon has replaced.
    m_glyph = QImage();
    setIcon(style()->standardIcon(pixmap, nullptr, this));
    setText(caption);
}

void MsgButton::setGlyph(const QImage &glyph)
{
    m_glyph = glyph;
    setIcon(msgwindow::iconFromGlyph(glyph));
}
