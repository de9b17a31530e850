// The fallback login's settings: where they are read from and when they count.
#include "connection/fallbacklogin.h"
#include "tests/support/qstringprint.h"
#include "toolkit/programfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace db;

namespace {

// ---- The fallback login's settings file --------------------------------------------------

class FallbackLoginTest : public ::testing::Test {
protected:
    // readFallbackLogin and fallbackLoginFile both look under the overridden program folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        toolkit::setProgramFolderForTesting(m_dir.path());
    }
    void TearDown() override { toolkit::setProgramFolderForTesting({}); }

    // Each call truncates the previous case's file. Permissions are set after writing, because a
    // mode such as 0400 would block the write.
    void writeSettings(const QByteArray &text, QFile::Permissions permissions)
    {
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Options")));
        QFile file(m_dir.filePath(QStringLiteral("Options/ScriptRunner.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
        file.close();
        ASSERT_TRUE(file.setPermissions(permissions));
    }

    QTemporaryDir m_dir;
};

// Mode 0600: the owner may read and write, and nobody else has any bit.
constexpr QFile::Permissions kOwnerReadWrite = QFile::ReadOwner | QFile::WriteOwner;

TEST_F(FallbackLoginTest, NoSettingsFileMeansNoFallback)
{
    // Without the file, nothing is set and both fields are empty, yet the path is still reported
    // in native, cleaned form.
    const db::FallbackLogin login = db::readFallbackLogin();
    EXPECT_FALSE(login.isSet);
    EXPECT_TRUE(login.name.isEmpty());
    EXPECT_TRUE(login.password.isEmpty());
    EXPECT_EQ(db::fallbackLoginFile(), QDir::toNativeSeparators(QDir::cleanPath(m_dir.path())) +
                                           QDir::separator() + QStringLiteral("Options") +
                                           QDir::separator() + QStringLiteral("ScriptRunner.ini"));
}

TEST_F(FallbackLoginTest, ReadFromTheConnectionSection)
{
    struct Case {
        const char *name;
        QByteArray text;
        bool isSet;
        QString login, password;
    };
    // A name is enough, but without one the password is dropped as well. Only the [Connection]
    // section counts, other keys there are ignored, and a quoted value keeps its separators and
    // trailing blank.
    const std::vector<Case> cases{
        {"name and password", "[Connection]\nFallbackLoginName=admin\nFallbackPassword=adminpw\n",
         true, QStringLiteral("admin"), QStringLiteral("adminpw")},
        {"a name without a password", "[Connection]\nFallbackLoginName=admin\n", true,
         QStringLiteral("admin"), QString()},
        {"a password without a name", "[Connection]\nFallbackPassword=adminpw\n", false, {}, {}},
        {"an empty name",
         "[Connection]\nFallbackLoginName=\nFallbackPassword=adminpw\n",
         false,
         {},
         {}},
        {"another section",
         "[Database]\nFallbackLoginName=admin\nFallbackPassword=adminpw\n",
         false,
         {},
         {}},
        {"a quoted password with separators",
         "[Connection]\nFallbackLoginName=admin\nFallbackPassword=\"p;w, x \"\n", true,
         QStringLiteral("admin"), QStringLiteral("p;w, x ")},
        {"other keys beside",
         "[Connection]\nServer=127.0.0.1\nFallbackLoginName=sa\nFallbackPassword=s3cret\n"
         "LoginTimeout=5\n",
         true, QStringLiteral("sa"), QStringLiteral("s3cret")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.text, kOwnerReadWrite);
        const db::FallbackLogin login = db::readFallbackLogin();
        EXPECT_EQ(login.isSet, c.isSet);
        EXPECT_EQ(login.name, c.login);
        EXPECT_EQ(login.password, c.password);
    }
}

TEST_F(FallbackLoginTest, OnlyAFilePrivateToItsOwnerCounts)
{
    const QByteArray text = "[Connection]\nFallbackLoginName=admin\nFallbackPassword=adminpw\n";
    struct Case {
        const char *name;
        QFile::Permissions permissions;
        bool isSet;
    };
    // Any group or other bit, even execute alone, refuses the login; owner bits, execute included,
    // are accepted. Case names give the octal mode.
    const std::vector<Case> cases{
        {"0600", kOwnerReadWrite, true},
        {"0400", QFile::ReadOwner, true},
        {"0700", kOwnerReadWrite | QFile::ExeOwner, true},
        {"0644", kOwnerReadWrite | QFile::ReadGroup | QFile::ReadOther, false},
        {"0640", kOwnerReadWrite | QFile::ReadGroup, false},
        {"0604", kOwnerReadWrite | QFile::ReadOther, false},
        {"0620", kOwnerReadWrite | QFile::WriteGroup, false},
        {"0602", kOwnerReadWrite | QFile::WriteOther, false},
        {"0610", kOwnerReadWrite | QFile::ExeGroup, false},
        {"0601", kOwnerReadWrite | QFile::ExeOther, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(text, c.permissions);
        const db::FallbackLogin login = db::readFallbackLogin();
        EXPECT_EQ(login.isSet, c.isSet);
        // A refused login keeps no password.
        EXPECT_EQ(login.password, c.isSet ? QStringLiteral("adminpw") : QString());
        // A login left unused is told, with the file and why.
        EXPECT_EQ(login.refusedAsShared, !c.isSet);
        EXPECT_EQ(db::unusedFallbackLoginNotice(login).isEmpty(), c.isSet);
        // Restore writing for the next case.
        ASSERT_TRUE(QFile::setPermissions(
            m_dir.filePath(QStringLiteral("Options/ScriptRunner.ini")), kOwnerReadWrite));
    }
}

TEST_F(FallbackLoginTest, TheNoticeOfAnUnusedFallbackNamesTheFileAndWhy)
{
    writeSettings("[Connection]\nFallbackLoginName=admin\nFallbackPassword=adminpw\n",
                  kOwnerReadWrite | QFile::ReadOther);
    // The notice names the file in native separators and gives chmod 600 as the remedy.
    EXPECT_EQ(db::unusedFallbackLoginNotice(db::readFallbackLogin()),
              QStringLiteral("The fallback login in %1 is not used: other users of this "
                             "computer can read or change that file, and with it the login's "
                             "password. Allow its owner alone to read and write it (chmod 600) "
                             "for the fallback login to be used.")
                  .arg(QDir::toNativeSeparators(
                      m_dir.filePath(QStringLiteral("Options/ScriptRunner.ini")))));

    // Nothing to tell: no login name, however open the file.
    ASSERT_TRUE(QFile::setPermissions(m_dir.filePath(QStringLiteral("Options/ScriptRunner.ini")),
                                      kOwnerReadWrite));
    writeSettings("[Connection]\nFallbackPassword=adminpw\n", kOwnerReadWrite | QFile::ReadOther);
    // With no login name there is nothing to refuse, so refusedAsShared stays false even on a file
    // others can read.
    EXPECT_FALSE(db::readFallbackLogin().refusedAsShared);
    EXPECT_TRUE(db::unusedFallbackLoginNotice(db::readFallbackLogin()).isEmpty());
}

TEST_F(FallbackLoginTest, AFolderOfTheNameIsNoSetting)
{
    // A folder at the settings file's path is read as no setting, not as a failure.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Options/ScriptRunner.ini")));
    EXPECT_FALSE(db::readFallbackLogin().isSet);
}

} // namespace
