#include "connection/passwordscramble.h"

#include "toolkit/failure.h"

#include <algorithm>
#include <array>

namespace db {

namespace {

enum class Direction { Up, Down };

struct Shift {
    int amount;
    Direction direction;
};

// ShiftTable: how the stored byte at each of the first ten positions is shifted to give
// the plain byte. It must match the set-up program that writes InitPrg.txt.
// The amounts are kept small on purpose: upward amounts below 19 and downward amounts
// below 11 mean that no printable password byte is ever stored as a CR or LF, which would
// break the line it sits on. The byte that a position cannot carry (see ScramblePassword)
// is a control character for the downward entries and one of ' " , ( ) for the upward ones.
constexpr std::array<Shift, 10> ShiftTable{{
    {7, Direction::Up},    // 1
    {4, Direction::Down},  // 2
    {2, Direction::Up},    // 3
    {9, Direction::Down},  // 4
    {12, Direction::Up},   // 5
    {3, Direction::Down},  // 6
    {8, Direction::Up},    // 7
    {6, Direction::Down},  // 8
    {9, Direction::Up},    // 9
    {10, Direction::Down}, // 10
}};

constexpr unsigned char kBlank = 32;

// The signed amount added to a stored byte to give the plain byte.
int unscrambleDelta(qsizetype index)
{
    const Shift &shift = ShiftTable[static_cast<size_t>(index)];
    return shift.direction == Direction::Up ? shift.amount : -shift.amount;
}

unsigned char shifted(unsigned char code, int delta)
{
    return static_cast<unsigned char>((code + delta + 256) % 256);
}

qsizetype scrambledLength(const QByteArray &bytes)
{
    return std::min<qsizetype>(bytes.size(), qsizetype(ShiftTable.size()));
}

} // namespace

QByteArray UnscramblePassword(const QByteArray &scrambled)
{
    QByteArray plain = scrambled;
    for (qsizetype i = 0; i < scrambledLength(plain); ++i) {
        const auto code = static_cast<unsigned char>(plain[i]);
        if (code != kBlank)
            plain[i] = static_cast<char>(shifted(code, unscrambleDelta(i)));
    }
    return plain;
}

unsigned char unwritablePasswordByte(int position)
{
    Q_ASSERT(position >= 1 && position <= int(ShiftTable.size()));
    // A stored blank stays a blank, so the plain byte a stored blank would have given
    // cannot be reached.
    return shifted(kBlank, unscrambleDelta(position - 1));
}

QByteArray ScramblePassword(const QByteArray &plain)
{
    QByteArray scrambled = plain;
    for (qsizetype i = 0; i < scrambledLength(scrambled); ++i) {
        const auto code = static_cast<unsigned char>(scrambled[i]);
        if (code == kBlank)
            continue;
        if (code == unwritablePasswordByte(int(i) + 1))
            throw toolkit::Failure(
                QStringLiteral("The password cannot be stored: the character of code %1 "
                               "cannot stand at position %2 of a scrambled password.")
                    .arg(code)
                    .arg(i + 1));
        scrambled[i] = static_cast<char>(shifted(code, -unscrambleDelta(i)));
    }
    return scrambled;
}

} // namespace db
