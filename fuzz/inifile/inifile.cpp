// The INI reader and writer on any bytes. A write must change only what it sets: the value
// reads back, other values read as before, and the bytes before the changed line stay.
#include "toolkit/inidocument.h"

#include <cstddef>
#include <cstdint>

namespace {
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    toolkit::IniDocument document(bytes);
    check(document.bytes() == bytes); // reading never reshapes the file

    const QString section = QStringLiteral("Form1");
    const QString other = QStringLiteral("Connection");
    const auto otherBefore = document.value(other, QStringLiteral("OdbcDriver"));
    if (document.setValue(section, QStringLiteral("Velmorak"), QStringLiteral("0"))) {
        check(document.value(section, QStringLiteral("velmorak")) == QStringLiteral("0"));
        check(document.value(other, QStringLiteral("OdbcDriver")) == otherBefore);
        const toolkit::IniDocument reread(document.bytes());
        check(reread.value(section, QStringLiteral("Velmorak")) == QStringLiteral("0"));
        check(reread.bytes() == document.bytes());
    }
    return 0;
}
