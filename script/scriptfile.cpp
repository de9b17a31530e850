#include "script/scriptfile.h"

#include "toolkit/failure.h"

#include <QDir>
#include <QFileInfo>

#include <new>

namespace scriptfile {

namespace {
constexpr qsizetype kScanBlock = 32;

bool isSuspect(char16_t c)
{
    return c == 0 || QChar::isSurrogate(c);
}

// The first bytes of a file that are not valid in the encoding its byte-order mark names:
// Qt would turn them into U+FFFD, and the server would get that in their place.
toolkit::Failure notValidInItsEncoding(const QString &name, const ScriptText &script,
                                       const toolkit::TextFileContents &contents)
{
    const QString line = QString::number(script.lineAt(contents.invalid.position) + 1);
    const QString bytes = QString::fromLatin1(contents.invalid.bytes.toHex(' ').toUpper());
    const QString encoding = toolkit::encodingName(contents.encoding);
    if (contents.encoding == toolkit::TextEncoding::Utf8)
        return toolkit::Failure(
            QStringLiteral("Cannot load file \"%1\" as a script: line %2 holds bytes that are "
                           "not valid UTF-8 (%3), though its byte-order mark says UTF-8.")
                .arg(name, line, bytes));
    return toolkit::Failure(
        QStringLiteral("Cannot load file \"%1\" as a script: line %2 ends the file with a single "
                       "byte (%3), half of a UTF-16 character, though its byte-order mark says "
                       "%4.")
            .arg(name, line, bytes, encoding));
}

toolkit::Failure unsendable(const QString &name, const ScriptText &script, qsizetype at)
{
    const char16_t c = script.at(at).unicode();
    const QString line = QString::number(script.lineAt(at) + 1);
    if (c == 0)
        return toolkit::Failure(
            QStringLiteral("Cannot load file \"%1\" as a script: line %2 holds the character "
                           "U+0000 (NUL), which no text script holds. It may not be a text file.")
                .arg(name, line));
    return toolkit::Failure(
        QStringLiteral("Cannot load file \"%1\" as a script: line %2 holds U+%3, half of a "
                       "UTF-16 character without its other half, which cannot be sent to the "
                       "server.")
            .arg(name, line, QString::number(c, 16).toUpper()));
}
} // namespace

qsizetype firstUnsendableCharacter(QStringView text)
{
    const auto *const chars = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        // Blocks without a suspect character, the usual case, are passed over whole.
        const qsizetype blockEnd = qMin(size, i + kScanBlock);
        bool suspect = false;
        for (qsizetype j = i; j < blockEnd; ++j)
            suspect |= isSuspect(chars[j]);
        if (!suspect) {
            i = blockEnd;
            continue;
        }
        for (; i < blockEnd; ++i) {
            const char16_t c = chars[i];
            if (c == 0 || QChar::isLowSurrogate(c))
                return i; // a low half here has no high half before it
            if (QChar::isHighSurrogate(c)) {
                if (i + 1 == size || !QChar::isLowSurrogate(chars[i + 1]))
                    return i;
                ++i; // a whole pair; it may end past the block
            }
        }
    }
    return -1;
}

ScriptText load(const QString &path, qint64 maxBytes, const toolkit::AfterPiece &afterPiece)
{
    const QString name = QDir::toNativeSeparators(path);
    qint64 size = -1;
    try {
        toolkit::TextFileContents contents = toolkit::readTextFile(path, maxBytes, afterPiece);
        size = contents.size;
        const bool heldAsBytes = !contents.cp1256Bytes.isEmpty();
        // A single-byte code page gives no half of a surrogate pair: only its byte 0 can
        // stop a script from being sent.
        const qsizetype at = heldAsBytes ? contents.cp1256Bytes.indexOf('\0')
                                         : firstUnsendableCharacter(contents.text);
        ScriptText script = heldAsBytes ? ScriptText::fromCp1256(std::move(contents.cp1256Bytes))
                                        : ScriptText::fromText(std::move(contents.text));
        if (contents.invalid.position >= 0)
            throw notValidInItsEncoding(name, script, contents);
        if (at >= 0)
            throw unsendable(name, script, at);
        script.setFileFacts({QFileInfo(path).absoluteFilePath(), contents.size, contents.sha256,
                             toolkit::encodingName(contents.encoding)});
        return script;
    } catch (const std::bad_alloc &) {
        // The text, its line index, or anything else of the load.
        if (size < 0)
            size = QFileInfo(path).size();
        throw toolkit::Failure(QStringLiteral("Not enough memory to load file \"%1\" of %2.")
                                   .arg(name, toolkit::byteCountText(size)));
    }
}

} // namespace scriptfile
