#pragma once

#include "components/msgform/msgwindowclosing.h"

#include <QImage>
#include <QPushButton>

// A button with an image and a result code. Its role, result and flags are a
// msgwindow::ButtonState that the window computes with the rules of msgwindowclosing and
// hands over whole; the button only shows it.
class MsgButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(int result READ result)
    Q_PROPERTY(bool cancel READ isCancel)
public:
    explicit MsgButton(QWidget *parent = nullptr);

    // Takes the state the rules computed: shown or hidden, role, result, default and
    // cancel flags. Captions and images are separate (showStockLook, setGlyph).
    void setState(const msgwindow::ButtonState &state);
    // The state that the key and closing rules read.
    msgwindow::ButtonState state() const;

    msgwindow::StockRole role() const { return m_state.role; }
    TModalResult result() const { return m_state.result; }
    bool isCancel() const { return m_state.isCancel; }

    // The stock image of `role` and its caption in Qt's own words.
    void showStockLook(msgwindow::StockRole role);

    // A null image leaves the button without one.
    void setGlyph(const QImage &glyph);
    QImage glyph() const { return m_glyph; }

private:
    msgwindow::ButtonState m_state;
    QImage m_glyph;
};
