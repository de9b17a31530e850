#pragma once

#include <QPushButton>

namespace toolkit {

// A push button that Return and Enter press while it has the focus, as on Windows, where
// Qt leaves them to a dialog's default button. It never becomes a default button itself.
class PushButton : public QPushButton {
    Q_OBJECT
public:
    explicit PushButton(const QString &text, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace toolkit
