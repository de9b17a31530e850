#include "components/hint/hintpictures.h"

#include "components/msgform/msgpictures.h"

namespace hint {

QImage withBottomLeftTransparent(const QImage &picture)
{
    if (picture.isNull())
        return picture;
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = result.pixel(0, result.height() - 1);
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            if (line[x] == key)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return result;
}

QImage popupPicture(TMsgPicType kind)
{
    return withBottomLeftTransparent(msgwindow::builtInPicture(kind));
}

} // namespace hint
