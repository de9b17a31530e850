#include "script/scriptfile.h"
#include "toolkit/failure.h"
#include "viewhelpers.h"

#include "tests/support/qstringprint.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class ScriptFileTest : public ViewFixture {
protected:
    QString write(const QByteArray &bytes)
    {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("script.sql"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(ScriptFileTest, LoadsTheLinesOfAFile)
{
    view.setScript(scriptfile::load(write("-- \xD3\xE1\xC7\xE3\r\nSELECT 1\r\nGO\r\n")));
    ASSERT_EQ(view.lineCount(), 3);
    EXPECT_EQ(view.line(0), QString::fromUtf8("-- سلام"));
    EXPECT_EQ(view.line(1), QStringLiteral("SELECT 1"));
    EXPECT_EQ(view.line(2), QStringLiteral("GO"));
}

TEST_F(ScriptFileTest, ShowsBinaryBytesWithoutHarm)
{
    // Every byte but 0, which no text holds (see RefusesTextsThatCannotReachTheServer).
    QByteArray bytes;
    for (int round = 0; round < 4000; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(char(qMax(1, (b * 7 + round) & 0xFF)));
    view.setScript(scriptfile::load(write(bytes)));
    EXPECT_GT(view.lineCount(), 4000);
    view.setFocus();
    EXPECT_GT(inkIn(viewport()->rect()), 0);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    // Everything but the line breaks comes back: nothing was lost on the way.
    qsizetype breaks = 0;
    for (char c : bytes)
        breaks += c == '\n' || c == '\r';
    EXPECT_GE(view.selectedText().size(), bytes.size() - breaks);
    EXPECT_LE(view.selectedText().size(), bytes.size());
}

TEST_F(ScriptFileTest, ShowsAFileOfOneFiftyMegabyteLine)
{
    QByteArray line(50 << 20, 'x');
    for (qsizetype i = 0; i < line.size(); i += 100)
        line.replace(i, 6, " \xD3\xE1\xC7\xE3 ");
    view.setScript(scriptfile::load(write(line)));
    ASSERT_EQ(view.lineCount(), 1);
    EXPECT_EQ(view.line(0).size(), line.size());
    EXPECT_GT(inkIn(view.lineRect(0)), 0);
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_GT(inkIn(view.lineRect(0)), 0);
    EXPECT_TRUE(viewport()->rect().contains(view.cursorRect(view.cursorPosition()).topLeft()));
}

TEST_F(ScriptFileTest, NotesTheFactsOfTheFileItRead)
{
    const QByteArray bytes = "-- \xD3\xE1\xC7\xE3\r\nSELECT 1\r\n";
    const QString path = write(bytes);
    view.setScript(scriptfile::load(path));
    const ScriptFileFacts &facts = view.script().fileFacts();
    EXPECT_EQ(facts.path, QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(facts.size, bytes.size());
    EXPECT_EQ(facts.sha256.toHex(),
              QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(facts.encodingName, QStringLiteral("windows-1256"));

    view.setScript(scriptfile::load(write("\xEF\xBB\xBFSELECT 1")));
    EXPECT_EQ(view.script().fileFacts().encodingName, QStringLiteral("UTF-8"));
    EXPECT_EQ(view.script().fileFacts().size, 11);

    // A text that comes from no file has no facts, nor has an emptied view.
    view.setPlainText(QStringLiteral("SELECT 2"));
    EXPECT_TRUE(view.script().fileFacts().sha256.isEmpty());
    EXPECT_TRUE(view.script().fileFacts().path.isEmpty());
    view.setScript(scriptfile::load(path));
    view.clear();
    EXPECT_TRUE(view.script().fileFacts().sha256.isEmpty());
    EXPECT_EQ(view.script().fileFacts().size, 0);
}

TEST_F(ScriptFileTest, RefusesTextsThatCannotReachTheServer)
{
    // The driver reads a statement up to its first U+0000: what follows would not run.
    struct Case {
        const char *name;
        QByteArray bytes;
        QString message; // %1: the path
    };
    const QString nul = QStringLiteral(
        "Cannot load file \"%1\" as a script: line %2 holds the character U+0000 (NUL), which no "
        "text script holds. It may not be a text file.");
    const QString half = QStringLiteral(
        "Cannot load file \"%1\" as a script: line %2 holds U+%3, half of a UTF-16 character "
        "without its other half, which cannot be sent to the server.");
    const Case cases[] = {
        {"NulInTheThirdLine", QByteArray("SELECT 1\r\nGO\r\nSELECT 2;\0DROP TABLE T\r\n", 38),
         nul.arg(QStringLiteral("%1"), QStringLiteral("3"))},
        {"Program",
         QByteArray("\x7F"
                    "ELF\2\1\1\0\0\0",
                    11),
         nul.arg(QStringLiteral("%1"), QStringLiteral("1"))},
        {"NulInUtf8",
         QByteArray("\xEF\xBB\xBF"
                    "a\nb\nc\0",
                    9),
         nul.arg(QStringLiteral("%1"), QStringLiteral("3"))},
        {"NulInUtf16",
         QByteArray("\xFF\xFE"
                    "a\0\n\0\0\0",
                    8),
         nul.arg(QStringLiteral("%1"), QStringLiteral("2"))},
        {"LoneHighHalfInUtf16",
         QByteArray("\xFF\xFE"
                    "a\0\r\0\n\0\x3D\xD8"
                    "b\0",
                    12),
         half.arg(QStringLiteral("%1"), QStringLiteral("2"), QStringLiteral("D83D"))},
        {"LoneLowHalfInUtf16", QByteArray("\xFE\xFF\xDE\x00", 4),
         half.arg(QStringLiteral("%1"), QStringLiteral("1"), QStringLiteral("DE00"))},
        {"HighHalfAtTheEnd", QByteArray("\xFE\xFF\0\n\0\n\xD8\x3D", 8),
         half.arg(QStringLiteral("%1"), QStringLiteral("3"), QStringLiteral("D83D"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.bytes);
        try {
            scriptfile::load(path);
            ADD_FAILURE() << "loaded";
        } catch (const toolkit::Failure &failure) {
            EXPECT_EQ(failure.message(), c.message.arg(QDir::toNativeSeparators(path)));
        }
    }
    // A whole pair, and a pair cut by the scan's blocks, are sent as they are.
    QByteArray pairs = "\xFE\xFF";
    for (int i = 0; i < 40; ++i)
        pairs.append(i % 2 ? QByteArray("\xD8\x3D\xDE\x00", 4) : QByteArray("\0x", 2));
    EXPECT_EQ(scriptfile::load(write(pairs)).lineCount(), 1);
}

TEST(ScriptFileScan, FindsTheFirstCharacterThatCannotBeSent)
{
    const QString pair = QString::fromUtf8("\U0001F600");
    struct Case {
        QString text;
        qsizetype at;
    };
    const Case cases[] = {
        {QString(), -1},
        {QStringLiteral("SELECT 1"), -1},
        {QString(70, u'x') + pair + QString(30, u'y'), -1},
        {QString(31, u'x') + pair, -1}, // the pair straddles a block's end
        {QString(100, u'x') + QChar(0), 100},
        {QString(31, u'x') + pair.at(0) + QStringLiteral("y"), 31},
        {QString(32, u'x') + pair.at(1), 32},
        {QStringLiteral("x") + pair.at(0), 1},
        {QString(200, u'x') + pair + QChar(0) + pair.at(1), 202},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scriptfile::firstUnsendableCharacter(c.text), c.at) << c.text.size();
}

TEST_F(ScriptFileTest, RefusesAFileOverTheLimitByItsSize)
{
    const QString path = write(QByteArray(2001, 'a'));
    try {
        scriptfile::load(path, 2000);
        FAIL() << "loaded";
    } catch (const toolkit::Failure &failure) {
        EXPECT_TRUE(failure.message().contains(QStringLiteral("2,001 bytes")))
            << failure.message().toStdString();
    }
    EXPECT_EQ(scriptfile::load(path, 2001).lineCount(), 1);
}

} // namespace
