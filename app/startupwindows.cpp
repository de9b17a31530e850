#include "app/startupwindows.h"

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
