#include "toolkit/errorbox.h"

#include "toolkit/uifont.h"

#include <QApplication>
#include <QMessageBox>

namespace toolkit {

namespace {
void showBox(QMessageBox::Icon icon, const QString &message, QWidget *parent)
{
    // Some messages separate their lines by a lone carriage return: show those as breaks.
    QString shown = message;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(icon, QApplication::applicationDisplayName(), shown, QMessageBox::Ok, parent);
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
