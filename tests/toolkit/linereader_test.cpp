#include "toolkit/linereader.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {
QList<QByteArray> readAll(const QByteArray &data, qsizetype cap = 1 << 20)
{
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    toolkit::LineReader reader(buffer, cap);
    QList<QByteArray> lines;
    while (!reader.atEnd())
        lines.append(reader.readLine());
    return lines;
}
} // namespace

struct LineCase {
    const char *name;
    QByteArray input;
    QList<QByteArray> lines;
};

class LineReaderCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineReaderCases, SplitsAsTheSetupFilesAreRead)
{
    EXPECT_EQ(readAll(GetParam().input), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineReaderCases,
    ::testing::Values(LineCase{"empty", "", {}}, LineCase{"lf", "a\nb\n", {"a", "b"}},
                      LineCase{"crlf", "a\r\nb\r\n", {"a", "b"}},
                      LineCase{"no_final_break", "a\nb", {"a", "b"}},
                      LineCase{"lone_cr_is_dropped", "a\rb\nc", {"ab", "c"}},
                      LineCase{"cr_at_end", "a\r", {"a"}},
                      LineCase{"blanks_kept", "  a  \n\t\n", {"  a  ", "\t"}},
                      LineCase{"empty_lines", "\n\n", {"", ""}},
                      LineCase{"nul_bytes_kept", QByteArray("a\0b\n", 4), {QByteArray("a\0b", 3)}},
                      LineCase{"high_bytes_kept", "\xC7\x98\xED\n", {"\xC7\x98\xED"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LineReader, CrLfSplitAcrossReadChunksStillEndsOneLine)
{
    // The reader fills 64 KiB at a time; put the CR last in the first chunk.
    QByteArray data(64 * 1024 - 1, 'x');
    data += "\r\nnext";
    const auto lines = readAll(data);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 64 * 1024 - 1);
    EXPECT_EQ(lines[1], "next");
}

TEST(LineReader, HugeLineIsConsumedButCapped)
{
    QByteArray data(3 * 1024 * 1024, 'y');
    data += "\nsecond\n";
    const auto lines = readAll(data, 1000);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QByteArray(1000, 'y'));
    EXPECT_EQ(lines[1], "second");
}
