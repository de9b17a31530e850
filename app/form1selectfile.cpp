// Choosing a script and loading it into the view.
#include "app/tform1.h"

#include "components/scriptview/scriptfile.h"
#include "components/scriptview/scriptview.h"
#include "toolkit/backgroundwork.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScopeGuard>

void TForm1::BitBtnSelectFileClick()
{
    OpenDialog1->selectNameFilter(OpenDialog1->nameFilters().constFirst());
    if (OpenDialog1->exec() != QDialog::Accepted)
        return;
    const QStringList chosen = OpenDialog1->selectedFiles();
    if (chosen.isEmpty())
        return;

    // Emptied first: a file that fails to load leaves the view empty, never half filled.
    Memo1->clear();
    // A large file takes a while: it is read beside the window, which keeps repainting
    // and takes no input meanwhile. A failure reaches the error box through the caller.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    const QString path = chosen.constFirst();
    Memo1->setScript(toolkit::runWhileRepainting([path] { return scriptfile::load(path); }));
    BitBtnDo->setEnabled(true);
}
