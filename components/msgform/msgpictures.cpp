/*
 * Loads the message window's pictures by name from the embedded msgform resources, and turns a
 * button image strip into an icon with a normal and a disabled state. Every loader registers the
 * resources first, so any of them can be the first call.
 */
#include "components/msgform/msgpictures.h"

#include <QPixmap>

// The resources live in a static library, so they are registered explicitly.
static void registerMsgFormResources()
{
    // The function-local static runs Q_INIT_RESOURCE once, however many images are loaded.
    static const bool registered = [] {
        Q_INIT_RESOURCE(msgform);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace msgwindow {

namespace {

QImage resourceImage(const char *name)
{
    registerMsgFormResources();
    return QImage(QStringLiteral(":/msgform/") + QLatin1String(name));
}

} // namespace

QImage builtInPicture(TMsgPicType kind)
{
    switch (kind) {
    case TMsgPicType::Warning:
        return resourceImage("warning.xpm");
    case TMsgPicType::Error:
        return resourceImage("error.xpm");
    case TMsgPicType::Information:
        return resourceImage("information.xpm");
    case TMsgPicType::Confirmation:
        return resourceImage("confirmation.xpm");
    case TMsgPicType::None:
    case TMsgPicType::Custom:
        break;
    }
    // None, Custom and any value outside the enum give a null image.
    return {};
}

QImage noButtonImage()
{
    return resourceImage("nobutton.xpm");
}

QImage closeButtonImage()
{
    return resourceImage("closebutton.xpm");
}

QIcon iconFromGlyph(const QImage &glyph)
{
    QIcon icon;
    if (glyph.isNull())
        return icon;
    const int side = glyph.height();
    // Frames are counted only when the width is an exact multiple of the height: 36 x 18 gives 2
    // frames, while 40 x 18 counts as 1 and is used whole.
    const int frames = side > 0 && glyph.width() % side == 0 ? glyph.width() / side : 1;
    if (frames < 2 || frames > 4) {
        icon.addPixmap(QPixmap::fromImage(glyph), QIcon::Normal);
        return icon;
    }
    // Only the first two frames are used; a third or fourth is ignored.
    icon.addPixmap(QPixmap::fromImage(glyph.copy(0, 0, side, side)), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(glyph.copy(side, 0, side, side)), QIcon::Disabled);
    return icon;
}

} // namespace msgwindow
