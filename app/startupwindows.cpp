#include "app/startupwindows.h"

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
