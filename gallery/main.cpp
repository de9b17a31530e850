#include "components/numedit/tfedit.h"
#include "gallery/gallerywindow.h"
#include "toolkit/guardedapplication.h"

int main(int argc, char **argv)
{
    toolkit::GuardedApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("Component gallery"));
    GalleryWindow window;
    window.firstEdit()->setFocus();
    return app.run(window);
}
