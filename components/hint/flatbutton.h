#pragma once

#include <QAbstractButton>

// A flat push button that draws only its caption over whatever lies under it, with a thin
// raised edge while the pointer is over it and a sunken one while pressed.
class FlatButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit FlatButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
