#include "connection/passwordscramble.h"
#include "connection/setupfile.h"
#include "tests/support/qstringprint.h"
#include "toolkit/codepage.h"
#include "toolkit/failure.h"
#include "toolkit/programfolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <vector>

namespace {

// The first five lines of an ordinary set-up file, CR LF ended.
const QByteArray kFirstFiveLines = "ServerName:srv01\r\n"
                                   "Database:zarvo\r\n"
                                   "IntegratedSecurity: 0\r\n"
                                   "Version:1\r\n"
                                   "UserID:sa\r\n";
// "secret" as the set-up program stores it.
const QByteArray kSecretScrambled = "lia{Yw";

db::ConnectionParams filledParams()
{
    return {QStringLiteral("old server"), QStringLiteral("old login"),
            QStringLiteral("old password"), QStringLiteral("old flag")};
}

void expectParams(const db::ConnectionParams &params, const QString &server, const QString &flag,
                  const QString &login, const QString &password)
{
    EXPECT_EQ(params.ServerName, server);
    EXPECT_EQ(params.IntegratedFlag, flag);
    EXPECT_EQ(params.LoginName, login);
    EXPECT_EQ(params.Password, password);
}

class SetupFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        toolkit::setProgramFolderForTesting(m_dir.path());
    }
    void TearDown() override { toolkit::setProgramFolderForTesting({}); }

    QString path(const QString &name = QStringLiteral("InitPrg.txt")) const
    {
        return m_dir.filePath(name);
    }

    void writeSetupFile(const QByteArray &bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    db::ConnectionParams readFromFile(const QByteArray &bytes)
    {
        writeSetupFile(bytes);
        db::ConnectionParams params = filledParams();
        EXPECT_EQ(db::readSetupFile(params), db::SetupFileResult::Read);
        return params;
    }

    QTemporaryDir m_dir;
};

// ---- Line rules, labels and values -------------------------------------------------------

struct LineCase {
    const char *name;
    QByteArray file;
    // Expected values as the bytes of the file (cp1256), before decoding.
    QByteArray server, flag, login, password;
};

const std::vector<LineCase> &lineCases()
{
    static const std::vector<LineCase> cases{
        {"empty file", "", "", "", "", ""},
        {"three lines", "ServerName:srv01\r\nDatabase:zarvo\r\nIntegratedSecurity: 1\r\n", "srv01",
         "1", "", ""},
        {"six lines, the last without a line end", kFirstFiveLines + "Password:" + kSecretScrambled,
         "srv01", "0", "sa", "secret"},
        {"six lines, each ended", kFirstFiveLines + "Password:" + kSecretScrambled + "\r\n",
         "srv01", "0", "sa", "secret"},
        {"lines shorter than their labels",
         "ServerName\r\nDatabase\r\nIntegratedSecurity:\r\nVersion\r\nUserID\r\nPassword\r\n", "",
         "", "", ""},
        {"lines exactly as long as their labels",
         "ServerName:\r\nDatabase:\r\nIntegratedSecurity: \r\nVersion:\r\nUserID:\r\nPassword:\r\n",
         "", "", "", ""},
        {"one byte past each label",
         "ServerName:s\r\nDatabase:d\r\nIntegratedSecurity: f\r\nVersion:v\r\nUserID:u\r\n"
         "Password:A\r\n",
         "s", "f", "u", "H"},
        {"blanks around values kept",
         "ServerName:  srv01  \r\nDatabase:\r\nIntegratedSecurity: 1 \r\nVersion:\r\n"
         "UserID: sa \r\nPassword:" +
             kSecretScrambled + "  \r\n",
         "  srv01  ", "1 ", " sa ", "secret  "},
        {"lines after the sixth ignored",
         kFirstFiveLines + "Password:" + kSecretScrambled +
             "\r\nServerName:other\r\nIntegratedSecurity: 1\r\nmore\r\n",
         "srv01", "0", "sa", "secret"},
        {"LF line ends",
         "ServerName:srv01\nDatabase:zarvo\nIntegratedSecurity: 0\nVersion:1\nUserID:sa\n"
         "Password:lia{Yw\n",
         "srv01", "0", "sa", "secret"},
        {"LF and CR LF mixed",
         "ServerName:srv01\nDatabase:zarvo\r\nIntegratedSecurity: 0\nVersion:1\r\nUserID:sa\n"
         "Password:lia{Yw\r\n",
         "srv01", "0", "sa", "secret"},
        {"a lone CR is skipped, in a label or a value",
         "Server\rName:srv\r01\r\r\nDatabase:zarvo\r\nIntegratedSecurity:\r 0\r\nVersion:1\r\n"
         "UserID:s\ra\r\nPassword:lia{Yw\r",
         "srv01", "0", "sa", "secret"},
        {"a CR alone does not end a line",
         "ServerName:srv01\rDatabase:zarvo\r\nIntegratedSecurity: 0\r\nVersion:1\r\nUserID:sa\r\n"
         "Password:lia{Yw\r\n",
         "srv01Database:zarvo", "", "d:lia{Yw", ""},
        {"empty lines count as lines",
         "ServerName:srv01\r\n\r\n\r\n\r\nUserID:sa\r\nPassword:lia{Yw\r\n", "srv01", "", "sa",
         "secret"},
        {"labels of any characters, only their byte count matters",
         "12345 67 9:srv01\r\n\t;=\"' \xC7\x98\xED\r\n\xC7\xC7\xC7\xC7\xC7 0123456789 =;'0\r\n"
         "        \r\n7 bytes\xED\r\n=========x\r\n",
         "srv01", "0", "\xED", "\x7F"},
        {"a 14-character password: positions 11 to 14 as stored",
         kFirstFiveLines + "Password:ABCDEFGHIJKLMN\r\n", "srv01", "0", "sa", "H>E;QCOBR@KLMN"},
        {"blanks in the password stay blanks", kFirstFiveLines + "Password: A CD FGHIJ K L\r\n",
         "srv01", "0", "sa", " = :P NAQ?J K L"},
        {"a password of blanks only", kFirstFiveLines + "Password:            \r\n", "srv01", "0",
         "sa", "            "},
        {"shifts wrap past 255 and below 0",
         kFirstFiveLines + "Password:\xFB\x01\xFF\x08\xF5\x02\xFA\x05\xFF\x09\xFF\x01\r\n", "srv01",
         "0", "sa", "\x02\xFD\x01\xFF\x01\xFF\x02\xFF\x08\xFF\xFF\x01"},
    };
    return cases;
}

TEST_F(SetupFileTest, LineRulesLabelsAndValues)
{
    for (const LineCase &c : lineCases()) {
        SCOPED_TRACE(c.name);
        const db::ConnectionParams params = readFromFile(c.file);
        expectParams(params, toolkit::fromCp1256(c.server), toolkit::fromCp1256(c.flag),
                     toolkit::fromCp1256(c.login), toolkit::fromCp1256(c.password));
    }
}

TEST_F(SetupFileTest, ValuesAreDecodedFromTheArabicCodePageAfterUnscrambling)
{
    // 0x91 stored at position 1 becomes 0x98 (keheh) once shifted up by 7; decoding the
    // stored byte first would give a quotation mark instead.
    const db::ConnectionParams params = readFromFile(
        "ServerName:\xC7\x98\xED\r\nDatabase:\r\nIntegratedSecurity: \xC7\r\nVersion:\r\n"
        "UserID:\x98\xC7\r\nPassword:\x91\r\n");
    expectParams(params, QStringLiteral(u"\u0627\u06A9\u064A"), QStringLiteral(u"\u0627"),
                 QStringLiteral(u"\u06A9\u0627"), QStringLiteral(u"\u06A9"));
}

// ---- Presence of the file ----------------------------------------------------------------

TEST_F(SetupFileTest, MissingFileLeavesTheRecordUntouched)
{
    db::ConnectionParams params = filledParams();
    EXPECT_EQ(db::readSetupFile(params), db::SetupFileResult::Missing);
    expectParams(params, QStringLiteral("old server"), QStringLiteral("old flag"),
                 QStringLiteral("old login"), QStringLiteral("old password"));
}

TEST_F(SetupFileTest, AFileOfAnotherNameDoesNotCount)
{
    QFile other(path(QStringLiteral("InitPrg.txt.bak")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(kFirstFiveLines);
    other.close();
    db::ConnectionParams params = filledParams();
    EXPECT_EQ(db::readSetupFile(params), db::SetupFileResult::Missing);
    EXPECT_EQ(params.ServerName, QStringLiteral("old server"));
}

TEST_F(SetupFileTest, FlagIsOneOnlyWhenTheReadNameIsMissing)
{
    db::ConnectionParams params = filledParams();
    db::readSetupValues(path(QStringLiteral("absent.txt")), params);
    // The password is not touched when there is nothing to read it from.
    expectParams(params, QString(), QStringLiteral("1"), QString(), QStringLiteral("old password"));

    // A present file without a third line gives an empty flag, and an empty password.
    const db::ConnectionParams read = readFromFile("ServerName:srv01\r\n");
    expectParams(read, QStringLiteral("srv01"), QString(), QString(), QString());
}

TEST_F(SetupFileTest, FileNamesAreFormedFromTheProgramFolder)
{
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(m_dir.path()));
    EXPECT_EQ(db::setupFileFirstName(), folder + QDir::separator() + QStringLiteral("InitPrg.txt"));
    EXPECT_EQ(db::setupFileSecondName(),
              folder + QDir::separator() + QStringLiteral("InitPrg.txt"));

    // At the root the folder keeps its separator and the second name adds another.
    toolkit::setProgramFolderForTesting(QDir::rootPath());
    const QString root = QDir::toNativeSeparators(QDir::rootPath());
    EXPECT_EQ(db::setupFileFirstName(), root + QStringLiteral("InitPrg.txt"));
    EXPECT_EQ(db::setupFileSecondName(), root + QDir::separator() + QStringLiteral("InitPrg.txt"));
}

// ---- Files that cannot be read -----------------------------------------------------------

TEST_F(SetupFileTest, AFolderOfTheNameIsNoSetupFile)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("InitPrg.txt")));
    db::ConnectionParams params = filledParams();
    EXPECT_EQ(db::readSetupFile(params), db::SetupFileResult::Missing);
    expectParams(params, QStringLiteral("old server"), QStringLiteral("old flag"),
                 QStringLiteral("old login"), QStringLiteral("old password"));
}

TEST_F(SetupFileTest, EntriesThatAreNotRegularFilesOrTooLargeGiveEmptyValuesAtOnce)
{
    struct Entry {
        const char *name;
        std::function<void(const QString &)> make;
    };
    const std::vector<Entry> entries{
        {"a FIFO with no writer",
         [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
        {"a link to /dev/zero",
         [](const QString &p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); }},
        {"a file one byte over the cap",
         [](const QString &p) {
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             QByteArray bytes = kFirstFiveLines + "Password:" + kSecretScrambled + "\r\n";
             bytes += QByteArray(db::kSetupFileCapBytes + 1 - bytes.size(), 'x');
             ASSERT_EQ(file.write(bytes), db::kSetupFileCapBytes + 1);
         }},
    };
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.name);
        QFile::remove(path());
        e.make(path());
        db::ConnectionParams params = filledParams();
        EXPECT_EQ(db::readSetupFile(params), db::SetupFileResult::Read);
        expectParams(params, QString(), QString(), QString(), QString());
    }

    // A file exactly at the cap is read.
    QFile::remove(path());
    QByteArray atCap = kFirstFiveLines + "Password:" + kSecretScrambled + "\r\n";
    atCap += QByteArray(db::kSetupFileCapBytes - atCap.size(), 'x');
    const db::ConnectionParams params = readFromFile(atCap);
    expectParams(params, QStringLiteral("srv01"), QStringLiteral("0"), QStringLiteral("sa"),
                 QStringLiteral("secret"));
}

// Serves its data, then fails every further read.
class FailingDevice : public QIODevice {
public:
    FailingDevice(QByteArray data, qint64 failAt) : m_data(std::move(data)), m_failAt(failAt)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        if (m_served >= m_failAt)
            return -1;
        const qint64 n = std::min(max, m_failAt - m_served);
        std::memcpy(out, m_data.constData() + m_served, size_t(n));
        m_served += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_failAt;
    qint64 m_served = 0;
};

TEST_F(SetupFileTest, AReadThatFailsPartWayKeepsOnlyCompleteLines)
{
    const QByteArray file = kFirstFiveLines + "Password:" + kSecretScrambled + "\r\n";
    struct FailCase {
        const char *name;
        qsizetype failAt;
        const char *server, *flag, *login, *password;
    };
    const qsizetype afterLine3 = file.indexOf("Version");
    const std::vector<FailCase> cases{
        {"first read fails", 0, "", "", "", ""},
        {"inside line 1", 14, "", "", "", ""},
        {"between CR and LF of line 3", afterLine3 - 1, "srv01", "", "", ""},
        {"at the start of line 4", afterLine3, "srv01", "0", "", ""},
        {"inside the password", file.size() - 4, "srv01", "0", "sa", ""},
        {"after the last line", file.size(), "srv01", "0", "sa", "secret"},
    };
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.name);
        FailingDevice device(file, c.failAt);
        db::ConnectionParams params = filledParams();
        db::readSetupLines(device, params);
        expectParams(params, QString::fromLatin1(c.server), QString::fromLatin1(c.flag),
                     QString::fromLatin1(c.login), QString::fromLatin1(c.password));
    }
}

// The line rules written out independently: drop every CR not followed by LF, split at LF,
// and take the CR off each CR LF.
std::vector<QByteArray> referenceLines(const QByteArray &data)
{
    QByteArray cleaned;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] == '\r' && (i + 1 >= data.size() || data[i + 1] != '\n'))
            continue;
        cleaned += data[i];
    }
    std::vector<QByteArray> lines;
    for (QByteArray line : cleaned.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines.push_back(line);
    }
    while (lines.size() < 6)
        lines.emplace_back();
    return lines;
}

TEST_F(SetupFileTest, ABinaryFileIsReadByTheSameRules)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> byte(0, 255);
        QByteArray data;
        for (int i = 0; i < 4096; ++i)
            data += char(byte(random));
        data[0] = '\0'; // a NUL right at the start as well

        const db::ConnectionParams params = readFromFile(data);
        const std::vector<QByteArray> lines = referenceLines(data);
        expectParams(params, toolkit::fromCp1256(lines[0].mid(11)),
                     toolkit::fromCp1256(lines[2].mid(20)), toolkit::fromCp1256(lines[4].mid(7)),
                     toolkit::fromCp1256(db::UnscramblePassword(lines[5].mid(9))));
    }
}

// The process's peak resident size since the last resetPeakResident(), in KiB.
long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Starts a fresh high-water mark, so that an earlier peak of the process does not hide one.
bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

TEST_F(SetupFileTest, AHundredMegabyteFileIsRefusedInBoundedMemory)
{
    constexpr qint64 kHugeBytes = 100LL * 1024 * 1024;
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ServerName:");
        const QByteArray chunk(1024 * 1024, 'S');
        for (qint64 written = 0; written < kHugeBytes; written += chunk.size())
            ASSERT_EQ(file.write(chunk), chunk.size());
        file.write("\r\nDatabase:\r\nIntegratedSecurity: 0\r\nVersion:\r\nUserID:sa\r\nPassword:" +
                   kSecretScrambled);
    }

    ASSERT_TRUE(resetPeakResident());
    const long before = peakResidentKiB();
    ASSERT_GT(before, 0);
    db::ConnectionParams params = filledParams();
    EXPECT_EQ(db::readSetupFile(params), db::SetupFileResult::Read);
    const long grownKiB = peakResidentKiB() - before;

    EXPECT_LT(grownKiB, 4 * 1024) << "reading grew the process by " << grownKiB << " KiB";
    expectParams(params, QString(), QString(), QString(), QString());
}

// ---- Writing a set-up file ---------------------------------------------------------------

TEST(ComposeSetupFile, WritesSixLabelledLinesWithTheScrambledPassword)
{
    EXPECT_EQ(db::composeSetupFile(QStringLiteral("srv01"), QStringLiteral("0"),
                                   QStringLiteral("sa"), QStringLiteral("secret")),
              QByteArray("ServerName:srv01\r\nDatabase:\r\nIntegratedSecurity: 0\r\nVersion:\r\n"
                         "UserID:sa\r\nPassword:lia{Yw\r\n"));
}

TEST_F(SetupFileTest, ComposedFilesReadBackUnchanged)
{
    struct Values {
        QString server, flag, login, password;
    };
    const std::vector<Values> cases{
        {QStringLiteral("127.0.0.1,14330"), QString(), QStringLiteral("zarvo"),
         QStringLiteral("Secr3t!pw")},
        {QStringLiteral("  srv  "), QStringLiteral("1 "), QStringLiteral(" sa "),
         QStringLiteral(" a b c d e f g ")},
        {QStringLiteral(u"\u0633\u0631\u0648\u0631"), QStringLiteral("1"),
         QStringLiteral(u"\u06A9\u0627\u0631\u0628\u0631"),
         QStringLiteral(u"\u0631\u0645\u0632-;=42")},
        {QString(), QString(), QString(), QString()},
        {QStringLiteral("srv"), QStringLiteral("0"), QStringLiteral("sa"),
         QStringLiteral("a password longer than ten characters")},
    };
    for (const Values &v : cases) {
        SCOPED_TRACE(v.password.toStdString());
        const db::ConnectionParams params =
            readFromFile(db::composeSetupFile(v.server, v.flag, v.login, v.password));
        expectParams(params, v.server, v.flag, v.login, v.password);
    }
}

TEST(ComposeSetupFile, RefusesWhatTheFileCannotCarry)
{
    const QString ok = QStringLiteral("x");
    const QString persianYeh = QStringLiteral(u"\u06CC"); // not in code page 1256
    EXPECT_THROW(db::composeSetupFile(persianYeh, ok, ok, ok), toolkit::Failure);
    EXPECT_THROW(db::composeSetupFile(ok, ok, ok, persianYeh), toolkit::Failure);
    EXPECT_THROW(db::composeSetupFile(QStringLiteral("a\nb"), ok, ok, ok), toolkit::Failure);
    EXPECT_THROW(db::composeSetupFile(ok, QStringLiteral("1\r"), ok, ok), toolkit::Failure);
    EXPECT_THROW(db::composeSetupFile(ok, ok, QStringLiteral("a\r\nb"), ok), toolkit::Failure);
    // A quote at position 1 would have to be stored as a blank.
    EXPECT_THROW(db::composeSetupFile(ok, ok, ok, QStringLiteral("'pw")), toolkit::Failure);
    // A password byte whose scrambled form is a line end.
    EXPECT_THROW(db::composeSetupFile(ok, ok, ok, QStringLiteral("\x11")), toolkit::Failure);
    EXPECT_THROW(db::composeSetupFile(ok, ok, ok, QStringLiteral("a\nb")), toolkit::Failure);
}

TEST_F(SetupFileTest, TheWriterToolWritesAFileTheReaderUnderstands)
{
    QProcess tool;
    tool.start(QStringLiteral(WRITE_SETUP_FILE_TOOL),
               {QStringLiteral("127.0.0.1,1433"), QString(), QStringLiteral("zarvo"),
                QStringLiteral(u"p\u0627ss word;1"), path()});
    ASSERT_TRUE(tool.waitForFinished(10000));
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    db::ConnectionParams params = filledParams();
    EXPECT_EQ(db::readSetupFile(params), db::SetupFileResult::Read);
    expectParams(params, QStringLiteral("127.0.0.1,1433"), QString(), QStringLiteral("zarvo"),
                 QStringLiteral(u"p\u0627ss word;1"));
}

TEST_F(SetupFileTest, TheWriterToolReportsWhatItCannotWrite)
{
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("srv")},
          QStringList{QStringLiteral("srv"), QString(), QStringLiteral("sa"), QStringLiteral("'pw"),
                      path()},
          QStringList{QStringLiteral("srv"), QString(), QStringLiteral("sa"), QStringLiteral("pw"),
                      path(QStringLiteral("no/such/folder/InitPrg.txt"))}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        QProcess tool;
        tool.start(QStringLiteral(WRITE_SETUP_FILE_TOOL), arguments);
        ASSERT_TRUE(tool.waitForFinished(10000));
        EXPECT_NE(tool.exitCode(), 0);
        EXPECT_FALSE(tool.readAllStandardError().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(path()));
}

} // namespace
