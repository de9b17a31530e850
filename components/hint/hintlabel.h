#pragma once

#include <QString>
#include <QWidget>

// A label of the hint popup: sizes itself to its text (no wrapping), draws its lines right
// aligned with no background, and tells when the mouse pointer enters or leaves it.
class HintLabel : public QWidget {
    Q_OBJECT
public:
    explicit HintLabel(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // Resizes the label to the text; the caller keeps its right edge in place.
    void setText(const QString &text);

    QSize sizeHint() const override;

Q_SIGNALS:
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_text;
};
