// Choosing a script and loading it into the view.
#include "app/tform1.h"

#include "components/scriptview/scriptview.h"
#include "script/scriptfile.h"
#include "toolkit/backgroundwork.h"
#include "toolkit/busyinput.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>

void TForm1::BitBtnSelectFileClick()
{
    QString path;
    {
        // A dialog for this choice only, gone before the file loads: nothing of it (the list
        // that completes a typed path is a window of its own) stays on screen to take the next
        // click, and no earlier choice lingers in it. The folder last chosen from is kept.
        const std::unique_ptr<QFileDialog> dialog(openDialog());
        const auto forget = qScopeGuard([this] { OpenDialog1 = nullptr; });
        if (!m_scriptFolder.isEmpty())
            dialog->setDirectory(m_scriptFolder);
        if (dialog->exec() != QDialog::Accepted)
            return;
        m_scriptFolder = dialog->directory().absolutePath();
        const QStringList chosen = dialog->selectedFiles();
        if (chosen.isEmpty())
            return;
        path = chosen.constFirst();
    }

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
        Memo1->setScript(toolkit::runWhileRepainting([path] { return scriptfile::load(path); }));
    }
    BitBtnDo->setEnabled(true);
}
