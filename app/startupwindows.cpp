#include "app/startupwindows.h"

#include "toolkit/guard.h"
#include "toolkit/guardedapplication.h"

namespace {
std::unique_ptr<TForm1> createMainWindow(TForm1::ServerSteps serverSteps)
{
    auto form = std::make_unique<TForm1>();
    toolkit::GuardedApplication::guarded([&] { form->FormCreate(serverSteps); });
    return form;
}
} // namespace

std::unique_ptr<TForm1> createMainWindow()
{
    return createMainWindow(TForm1::ServerSteps::InCreate);
}

std::unique_ptr<TForm1> createMainWindowConnectingWhenShown()
{
    return createMainWindow(TForm1::ServerSteps::AfterFirstShow);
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
    windows->form1 = createMainWindowConnectingWhenShown();
    // Posted to the main window before its first show posts the server steps: the two run in
    // that order.
    ProgramWindows *made = windows.get();
    QMetaObject::invokeMethod(made->form1.get(), toolkit::guard([made] {
                                  made->frmHint = createHintPopup(*made->form1);
                              }),
                              Qt::QueuedConnection);
    return windows;
}
