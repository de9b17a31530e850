#include "app/startupwindows.h"

#include "toolkit/guard.h"
#include "toolkit/guardedapplication.h"

std::unique_ptr<TForm1> createMainWindow()
{
    auto form = std::make_unique<TForm1>();
    toolkit::GuardedApplication::guarded([&form] { form->FormCreate(); });
    return form;
}

std::unique_ptr<TfrmHint> createHintPopup(TForm1 &mainWindow)
{
    auto popup = std::make_unique<TfrmHint>();
    mainWindow.setHintPopup(popup.get());
    return popup;
}

std::unique_ptr<ProgramWindows> createProgramWindows()
{
    auto windows = std::make_unique<ProgramWindows>();
    windows->form1 = createMainWindow();
    // Posted to the main window before its first show posts the server steps: the two run in
    // that order.
    ProgramWindows *made = windows.get();
    QMetaObject::invokeMethod(made->form1.get(), toolkit::guard([made] {
                                  made->frmHint = createHintPopup(*made->form1);
                              }),
                              Qt::QueuedConnection);
    return windows;
}
