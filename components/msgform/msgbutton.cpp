#include "components/msgform/msgbutton.h"

#include "components/msgform/msgpictures.h"

#include <QStyle>

using msgwindow::StockRole;

MsgButton::MsgButton(QWidget *parent) : QPushButton(parent)
{
    setIconSize(QSize(18, 18));
}

void MsgButton::setRole(StockRole role)
{
    msgwindow::ButtonState roleState;
    msgwindow::giveRole(roleState, role);
    m_role = role;
    m_result = roleState.result;
    m_cancel = roleState.isCancel;
    setDefault(roleState.isDefault);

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
        return;
    }
    m_glyph = QImage();
    setIcon(style()->standardIcon(pixmap, nullptr, this));
    setText(caption);
}

void MsgButton::setResult(TModalResult result)
{
    m_result = result;
    m_role = StockRole::None;
}

void MsgButton::setGlyph(const QImage &glyph)
{
    m_glyph = glyph;
    setIcon(msgwindow::iconFromGlyph(glyph));
    m_role = StockRole::None;
}

msgwindow::ButtonState MsgButton::state() const
{
    return {!isHidden(), m_role, m_result, isDefault(), m_cancel};
}
