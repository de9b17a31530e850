#include "toolkit/errorbox.h"

#include "toolkit/uifont.h"

#include <QApplication>
#include <QMessageBox>

namespace toolkit {

namespace {
void showBox(QMessageBox::Icon icon, const QString &message, QWidget *parent)
{
    QMessageBox box(icon, QApplication::applicationDisplayName(), message, QMessageBox::Ok, parent);
    box.setFont(uiFont());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
} // namespace

void showErrorBox(const QString &message, QWidget *parent)
{
    showBox(QMessageBox::Critical, message, parent);
}

void showPlainMessage(const QString &message, QWidget *parent)
{
    showBox(QMessageBox::NoIcon, message, parent);
}

} // namespace toolkit
