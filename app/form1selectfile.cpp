// Choosing a script and loading it into the view.
#include "app/tform1.h"

#include "components/scriptview/scriptfile.h"
#include "components/scriptview/scriptview.h"
#include "toolkit/backgroundwork.h"
#include "toolkit/busyinput.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QScopeGuard>

namespace {

bool isOwnedBy(const QObject *object, const QObject *owner)
{
    for (const QObject *o = object; o; o = o->parent()) {
        if (o == owner)
            return true;
    }
    return false;
}

// The dialog is kept hidden for the next choice. A window it opened stays open with it
// unless closed here: the list that completes a typed path, left under the main window
// after Return, would take the next click meant for the main window.
void hideWindowsOpenedBy(QWidget *dialog)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window != dialog && window->isVisible() && isOwnedBy(window, dialog))
            window->hide();
    }
}

} // namespace

void TForm1::BitBtnSelectFileClick()
{
    QFileDialog *dialog = openDialog();
    dialog->selectNameFilter(dialog->nameFilters().constFirst());
    const int result = dialog->exec();
    hideWindowsOpenedBy(dialog);
    if (result != QDialog::Accepted)
        return;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty())
        return;

    // Emptied first: a file that fails to load leaves the view empty, never half filled.
    Memo1->clear();
    // A large file takes a while: it is read beside the window, which keeps repainting.
    // Input made until the view holds the file is thrown away, so a click on the greyed run
    // button never presses it once it is enabled. A failure reaches the error box through
    // the caller.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    {
        const toolkit::DiscardInputWhileBusy busy;
        const QString path = chosen.constFirst();
        Memo1->setScript(toolkit::runWhileRepainting([path] { return scriptfile::load(path); }));
    }
    BitBtnDo->setEnabled(true);
}
