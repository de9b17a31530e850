#pragma once

#include <QFrame>

namespace toolkit {

// A panel with two bevels, as Qt's frames offer only one: an outer bevel, a gap of
// `borderWidth` pixels, then an inner bevel, each one pixel wide. The contents lie inside
// the inner bevel.
class BevelPanel : public QFrame {
    Q_OBJECT
public:
    enum class Bevel { None, Raised, Lowered };

    explicit BevelPanel(QWidget *parent = nullptr);

    void setBevels(Bevel outer, Bevel inner, int borderWidth);
    Bevel outerBevel() const { return m_outer; }
    Bevel innerBevel() const { return m_inner; }
    int borderWidth() const { return m_borderWidth; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Bevel m_outer = Bevel::Raised;
    Bevel m_inner = Bevel::None;
    int m_borderWidth = 0;
};

} // namespace toolkit
