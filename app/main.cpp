#include "app/mainwindow.h"
#include "toolkit/guardedapplication.h"

int main(int argc, char **argv)
{
    toolkit::GuardedApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("Zarvo Script Runner"));

    // The main window is created first: closing it ends the application.
    std::unique_ptr<TForm1> form1 = createMainWindow();

    return app.run(*form1);
}
