#pragma once

#include "components/msgform/msgwindowclosing.h"

#include <QImage>
#include <QPushButton>

// A button with an image and a result code, which may carry a stock role (OK, Cancel,
// Yes, No). The role lasts only while the flags, result and image are the role's own.
class MsgButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(int result READ result WRITE setResult)
    Q_PROPERTY(bool cancel READ isCancel)
public:
    explicit MsgButton(QWidget *parent = nullptr);

    msgwindow::StockRole role() const { return m_role; }
    // Sets the role's flags, result and stock image, and its caption in Qt's own words.
    void setRole(msgwindow::StockRole role);

    TModalResult result() const { return m_result; }
    // Setting the result directly ends a stock role.
    void setResult(TModalResult result);

    bool isCancel() const { return m_cancel; }

    // Replacing the image ends a stock role; a null image leaves the button without one.
    void setGlyph(const QImage &glyph);
    QImage glyph() const { return m_glyph; }

    // The state that the key and closing rules read.
    msgwindow::ButtonState state() const;

private:
    msgwindow::StockRole m_role = msgwindow::StockRole::None;
    TModalResult m_result = mrNone;
    bool m_cancel = false;
    QImage m_glyph;
};
