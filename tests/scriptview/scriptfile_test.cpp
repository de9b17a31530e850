#include "components/scriptview/scriptfile.h"
#include "toolkit/failure.h"
#include "viewhelpers.h"

#include "tests/support/qstringprint.h"

#include <QDir>
#include <QFile>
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
    QByteArray bytes;
    for (int round = 0; round < 4000; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(char((b * 7 + round) & 0xFF));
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
