#include "toolkit/codepage.h"

#include "toolkit/failure.h"

#include <QStringEncoder>

#include <algorithm>
#include <optional>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace toolkit {

namespace {
// Qt's name resolves through ICU; its alias "ibm-5352" decodes 0x98 wrongly.
constexpr const char *kQtName = "windows-1256";

[[noreturn]] void failUnusableConverter()
{
    throw Failure(QStringLiteral("The Windows Arabic code page (windows-1256) is not available "
                                 "to convert text."));
}

// The two calls below are the only ones that differ between platforms.
#ifdef Q_OS_WIN
constexpr UINT kArabicCodePage = 1256;

// The characters of the 256 bytes; none when the system lacks the code page.
std::optional<std::array<char16_t, 256>> platformCharactersOfAllBytes()
{
    char bytes[256];
    for (int b = 0; b < 256; ++b)
        bytes[b] = char(b);
    std::array<char16_t, 256> characters{};
    const int written = MultiByteToWideChar(kArabicCodePage, MB_ERR_INVALID_CHARS, bytes, 256,
                                            reinterpret_cast<wchar_t *>(characters.data()), 256);
    if (written != 256)
        return std::nullopt;
    return characters;
}

// Encodes without Windows' "best fit" look-alikes: a character the code page lacks becomes
// the default character and clears *complete. None when the system lacks the code page.
std::optional<QByteArray> platformEncode(QStringView text, bool *complete)
{
    QByteArray bytes;
    *complete = true;
    // The call counts in int: a huge text goes in pieces (a surrogate pair cut between two
    // pieces is refused either way, as the code page has no character beyond the BMP).
    constexpr qsizetype kPiece = qsizetype(1) << 28;
    for (qsizetype at = 0; at < text.size(); at += kPiece) {
        const QStringView piece = text.sliced(at, std::min(kPiece, text.size() - at));
        const auto *wide = reinterpret_cast<const wchar_t *>(piece.utf16());
        const int count = int(piece.size());
        BOOL usedDefault = FALSE;
        const int needed = WideCharToMultiByte(kArabicCodePage, WC_NO_BEST_FIT_CHARS, wide, count,
                                               nullptr, 0, nullptr, &usedDefault);
        if (needed <= 0)
            return std::nullopt;
        const qsizetype start = bytes.size();
        bytes.resize(start + needed);
        usedDefault = FALSE;
        const int written =
            WideCharToMultiByte(kArabicCodePage, WC_NO_BEST_FIT_CHARS, wide, count,
                                bytes.data() + start, needed, nullptr, &usedDefault);
        if (written != needed)
            return std::nullopt;
        if (usedDefault)
            *complete = false;
    }
    return bytes;
}
#else
std::optional<std::array<char16_t, 256>> platformCharactersOfAllBytes()
{
    QStringDecoder decoder(kQtName, QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    std::array<char16_t, 256> characters{};
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString one = decoder.decode(QByteArrayView(&byte, 1));
        if (one.size() != 1 || decoder.hasError())
            return std::nullopt;
        characters[size_t(b)] = one.at(0).unicode();
    }
    return characters;
}

std::optional<QByteArray> platformEncode(QStringView text, bool *complete)
{
    // Stateless: a lone high surrogate at the end is refused, not kept for a next call.
    QStringEncoder encoder(kQtName, QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    *complete = !encoder.hasError();
    return bytes;
}
#endif
} // namespace

const std::array<char16_t, 256> &cp1256Characters()
{
    static const std::array<char16_t, 256> characters = [] {
        const std::optional<std::array<char16_t, 256>> found = platformCharactersOfAllBytes();
        if (!found)
            failUnusableConverter();
        return *found;
    }();
    return characters;
}

QString fromCp1256(const QByteArray &bytes)
{
    const std::array<char16_t, 256> &characters = cp1256Characters();
    QString text(bytes.size(), Qt::Uninitialized);
    std::transform(
        bytes.cbegin(), bytes.cend(), reinterpret_cast<char16_t *>(text.data()),
        [&characters](char byte) { return characters[static_cast<unsigned char>(byte)]; });
    return text;
}

QByteArray toCp1256(const QString &text, bool *ok)
{
    bool complete = false;
    std::optional<QByteArray> bytes = platformEncode(text, &complete);
    if (!bytes)
        failUnusableConverter();
    if (ok)
        *ok = complete;
    return std::move(*bytes);
}

QStringDecoder cp1256Decoder()
{
    QStringDecoder decoder(kQtName);
    if (!decoder.isValid())
        failUnusableConverter();
    return decoder;
}

} // namespace toolkit
