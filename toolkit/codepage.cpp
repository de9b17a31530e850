#include "toolkit/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace toolkit {

namespace {
// "windows-1256" resolves through ICU; the alias "ibm-5352" decodes 0x98 wrongly.
constexpr const char *kCodePage = "windows-1256";
} // namespace

QStringDecoder cp1256Decoder()
{
    QStringDecoder decoder(kCodePage);
    Q_ASSERT(decoder.isValid());
    return decoder;
}

QString fromCp1256(const QByteArray &bytes)
{
    QStringDecoder decoder = cp1256Decoder();
    return decoder.decode(bytes);
}

QByteArray toCp1256(const QString &text, bool *ok)
{
    QStringEncoder encoder(kCodePage);
    Q_ASSERT(encoder.isValid());
    QByteArray bytes = encoder.encode(text);
    if (ok)
        *ok = !encoder.hasError();
    return bytes;
}

} // namespace toolkit
