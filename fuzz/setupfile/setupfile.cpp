// The set-up file reader on any bytes: six lines, labels cut, the password unscrambled.
#include "connection/setupfile.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    db::ConnectionParams params;
    db::readSetupLines(buffer, params);
    // What the reader stores must be writable again when it carries no line break.
    if (params.ServerName.size() > db::kSetupFileCapBytes ||
        params.LoginName.size() > db::kSetupFileCapBytes)
        __builtin_trap();
    return 0;
}
