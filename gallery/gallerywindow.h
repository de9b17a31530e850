#pragma once

#include <QWidget>

class QLabel;
class TFEdit;

// A window of numeric edit boxes with different settings, chained by FocusOnEnter, and a
// line that reports what the focused box holds and when input is refused.
class GalleryWindow : public QWidget {
    Q_OBJECT

public:
    explicit GalleryWindow(QWidget *parent = nullptr);

    TFEdit *firstEdit() const { return m_decimal; }

private:
    TFEdit *addEdit(const QString &label, const QString &name);
    void report(TFEdit *edit, const QString &event);

    class QFormLayout *m_form = nullptr;
    QLabel *m_status = nullptr;
    TFEdit *m_decimal = nullptr;
};
