#include "toolkit/codepage.h"

#include "toolkit/failure.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace toolkit {

namespace {
// "windows-1256" resolves through ICU; the alias "ibm-5352" decodes 0x98 wrongly.
constexpr const char *kCodePage = "windows-1256";

// A Qt built without ICU has no converter for the code page: every text would come out
// empty, so that is a failure, never a silent result.
[[noreturn]] void failUnusableConverter()
{
    throw Failure(QStringLiteral("The Windows Arabic code page (%1) is not available to convert "
                                 "text.")
                      .arg(QLatin1String(kCodePage)));
}
} // namespace

QStringDecoder cp1256Decoder()
{
    QStringDecoder decoder(kCodePage);
    if (!decoder.isValid())
        failUnusableConverter();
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
    if (!encoder.isValid())
        failUnusableConverter();
    QByteArray bytes = encoder.encode(text);
    if (ok)
        *ok = !encoder.hasError();
    return bytes;
}

} // namespace toolkit
