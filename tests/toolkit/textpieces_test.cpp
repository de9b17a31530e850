// A file is read in pieces; wherever a piece ends, the text is the one the whole bytes give.
#include "toolkit/textdecoding.h"

#include "tests/support/qstringprint.h"

#include <QList>

#include <gtest/gtest.h>

using toolkit::TextEncoding;

namespace {

// Decodes `bytes` cut at `cuts` (ascending positions).
QString decodeInPieces(TextEncoding encoding, QByteArrayView bytes, const QList<qsizetype> &cuts)
{
    // One decoder serves every piece, so what a piece leaves unfinished is completed by the next;
    // finish turns anything still held into replacement characters, as CutAtTheVeryEnd expects.
    toolkit::TextDecoder decoder(encoding);
    // The buffer is sized once, before any piece, from the most characters the bytes can give plus
    // the decoder's slack, because decode writes through the pointer it is given.
    QString text(toolkit::TextDecoder::maxCharacters(encoding, bytes.size()) +
                     decoder.slackFor(bytes.size()),
                 Qt::Uninitialized);
    QChar *out = text.data();
    qsizetype from = 0;
    // Each piece runs from the previous cut to this one; the cuts must ascend, or the slice length
    // would be negative.
    for (qsizetype cut : cuts) {
        out = decoder.decode(out, bytes.sliced(from, cut - from));
        from = cut;
    }
    // The rest after the last cut; with no cuts, the whole bytes are one piece.
    out = decoder.decode(out, bytes.sliced(from));
    out = decoder.finish(out);
    // Only the characters actually written are kept, since the size above is an upper bound.
    text.truncate(out - text.constData());
    return text;
}

// One row of the table: the bytes, the cut the row is about, and the text the undivided bytes
// give.
struct PieceCase {
    const char *name;
    TextEncoding encoding;
    QByteArray bytes; // after the byte-order mark
    qsizetype cut;
    QString text; // what the whole bytes give
};

// Lets gtest print a failing case by its name rather than by its bytes.
void PrintTo(const PieceCase &c, std::ostream *os)
{
    *os << c.name;
}

const QString salam = QString::fromUtf8("سلام");

const PieceCase kPieces[] = {
    // 0xFF starts no character: the next piece's letters are letters.
    {"StrayFfBeforeALetter", TextEncoding::Utf8, "a\xFF\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", 2,
     QStringLiteral("a\uFFFD") + salam},
    {"LetterCutInTwo", TextEncoding::Utf8, "\xD8\xB3\xD9\x84", 1, QString::fromUtf8("سل")},
    {"ThreeByteCutAfterOne", TextEncoding::Utf8, "x\xE2\x80\x8Cy", 2,
     QString::fromUtf8("x\u200Cy")},
    {"ThreeByteCutAfterTwo", TextEncoding::Utf8, "x\xE2\x80\x8Cy", 3,
     QString::fromUtf8("x\u200Cy")},
    {"FourByteCutAfterThree", TextEncoding::Utf8, "\xF0\x9F\x98\x80!", 3,
     QString::fromUtf8("\U0001F600!")},
    // A lead byte whose next byte does not continue it.
    {"LeadThenALetter", TextEncoding::Utf8, "\xD8\xD8\xB3", 1, QString::fromUtf8("\uFFFDس")},
    {"ThreeByteLeadThenASpace", TextEncoding::Utf8, "\xE2\x80 x", 2,
     QString::fromUtf8("\uFFFD\uFFFD x")},
    {"FourByteLeadThenALetter", TextEncoding::Utf8, "\xF0\x9F\xD8\xB3", 2,
     QString::fromUtf8("\uFFFD\uFFFDس")},
    // Bytes that RFC 3629 forbids after E0, ED, F0 and F4.
    {"OverlongAfterE0", TextEncoding::Utf8, "\xE0\x80\xBF", 1,
     QString::fromUtf8("\uFFFD\uFFFD\uFFFD")},
    {"SurrogateAfterEd", TextEncoding::Utf8, "\xED\xA0\x80", 2,
     QString::fromUtf8("\uFFFD\uFFFD\uFFFD")},
    {"OverlongAfterF0", TextEncoding::Utf8, "\xF0\x80\x80\x80", 1,
     QString::fromUtf8("\uFFFD\uFFFD\uFFFD\uFFFD")},
    {"AboveUnicodeAfterF4", TextEncoding::Utf8, "\xF4\x90\x80\x80", 3,
     QString::fromUtf8("\uFFFD\uFFFD\uFFFD\uFFFD")},
    {"ContinuationAtTheStartOfAPiece", TextEncoding::Utf8, "a\x80\x80", 1,
     QString::fromUtf8("a\uFFFD\uFFFD")},
    {"CutAtTheVeryEnd", TextEncoding::Utf8, "a\xD8", 2, QString::fromUtf8("a\uFFFD")},
    {"Utf16UnitCutInTwo", TextEncoding::Utf16LE, QByteArray("a\0\x33\x06", 4), 3,
     QString::fromUtf8("aس")},
    {"Utf16PairCutBetweenHalves", TextEncoding::Utf16BE, QByteArray("\xD8\x3D\xDE\x00", 4), 2,
     QString::fromUtf8("\U0001F600")},
    {"Cp1256NeverHolds", TextEncoding::Cp1256, "\xD3\xE1", 1, QString::fromUtf8("سل")},
};

class PieceBoundary : public ::testing::TestWithParam<PieceCase> {};

// Decoded whole, at the named cut, at each single position, and finally with every byte as its own
// piece.
TEST_P(PieceBoundary, GivesWhatTheWholeBytesGive)
{
    const PieceCase &c = GetParam();
    EXPECT_EQ(decodeInPieces(c.encoding, c.bytes, {}), c.text);
    EXPECT_EQ(decodeInPieces(c.encoding, c.bytes, {c.cut}), c.text);
    // And cut anywhere else, or everywhere.
    QList<qsizetype> everywhere;
    // Positions 0 and size are skipped because they would only add an empty piece.
    for (qsizetype at = 1; at < c.bytes.size(); ++at) {
        EXPECT_EQ(decodeInPieces(c.encoding, c.bytes, {at}), c.text) << "cut at " << at;
        everywhere.append(at);
    }
    EXPECT_EQ(decodeInPieces(c.encoding, c.bytes, everywhere), c.text);
}

// Each instantiated test is named after its case, so the case names must be valid test names.
INSTANTIATE_TEST_SUITE_P(Table, PieceBoundary, ::testing::ValuesIn(kPieces),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
