// The program's settings as the database service reads them, through the real open.

#include "connection/dbconnection.h"
#include "connection/dberror.h"
#include "connection/servicesettings.h"
#include "tests/support/qstringprint.h"
#include "toolkit/programfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

class ServiceSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        toolkit::setProgramFolderForTesting(m_folder.path());
        ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("Options")));
    }
    void TearDown() override { toolkit::setProgramFolderForTesting(QString()); }

    QString settingsFile() const
    {
        return QDir::toNativeSeparators(
            m_folder.filePath(QStringLiteral("Options/ScriptRunner.ini")));
    }

    void writeDriver(const QString &driver) const
    {
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Connection]\r\nOdbcDriver=" + driver.toUtf8() + "\r\n");
    }

    // The open's failure text (no server is needed: the driver is looked up first).
    QString openFailure() const
    {
        db::DbConnection connection;
        connection.setConnectionTimeout(2);
        connection.setConnectionString(
            QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;User ID=sa;Password=x;"));
        try {
            connection.open();
        } catch (const db::DbError &e) {
            return e.message();
        }
        return QStringLiteral("(opened)");
    }

    QTemporaryDir m_folder;
};

} // namespace

TEST_F(ServiceSettingsTest, ADriverNameLongerThanTheDriverManagerTakesIsRefused)
{
    const QString refused = QStringLiteral("The setting OdbcDriver in section [Connection] of ") +
                            settingsFile() +
                            QStringLiteral(" is too long for the ODBC driver manager, which "
                                           "takes at most 1000 bytes.");
    for (const qsizetype length : {1001, 5000, 100000}) {
        SCOPED_TRACE(length);
        writeDriver(QString(length, u'D'));
        EXPECT_EQ(openFailure(), refused);
    }
    // Persian letters take two bytes each in the driver manager's UTF-8.
    writeDriver(QString(501, QChar(0x0627)));
    EXPECT_EQ(openFailure(), refused);
}

TEST_F(ServiceSettingsTest, ADriverNameAtTheLimitReachesTheDriverManager)
{
    // Not installed, so the driver manager says so; the program does not crash.
    writeDriver(QString(1000, u'D'));
    const QString failure = openFailure();
    EXPECT_FALSE(failure.contains(QLatin1String("too long"))) << failure.toStdString();
    EXPECT_NE(failure, QStringLiteral("(opened)"));
}

namespace {

// [Connection] Encrypt: the OLE DB provider's way unless the file asks for more; a value
// the service does not know is refused rather than read as either.
TEST_F(ServiceSettingsTest, EncryptSettingIsReadOrRefused)
{
    struct Case {
        const char *text; // the file's whole content
        std::optional<db::Encryption> expected;
    } const table[] = {
        {"", db::Encryption::LoginOnly},
        {"[Connection]\r\nEncrypt=\r\n", db::Encryption::LoginOnly},
        {"[Connection]\r\nEncrypt=no\r\n", db::Encryption::LoginOnly},
        {"[Connection]\r\nEncrypt = NO \r\n", db::Encryption::LoginOnly},
        {"[Connection]\r\nEncrypt=yes\r\n", db::Encryption::Checked},
        {"[Connection]\r\nEncrypt=Yes\r\n", db::Encryption::Checked},
        {"[Connection]\r\nEncrypt=unchecked\r\n", db::Encryption::Unchecked},
        {"[Run]\r\nEncrypt=yes\r\n", db::Encryption::LoginOnly},
        {"[Connection]\r\nEncrypt=true\r\n", std::nullopt},
        {"[Connection]\r\nEncrypt=yse\r\n", std::nullopt},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.text);
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        if (c.expected) {
            EXPECT_EQ(db::configuredEncryption(), *c.expected);
            continue;
        }
        try {
            db::configuredEncryption();
            ADD_FAILURE() << "accepted";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("Encrypt"))) << e.what();
            EXPECT_TRUE(e.message().contains(settingsFile())) << e.what();
        }
        // The open says the same, before anything is sent.
        EXPECT_TRUE(openFailure().contains(QLatin1String("setting Encrypt")));
    }
}

TEST_F(ServiceSettingsTest, AllOrNothingIsReadOrRefused)
{
    struct Case {
        const char *text; // the file's whole content
        std::optional<bool> expected;
    } const table[] = {
        {"", false},
        {"[Run]\r\nAllOrNothing=\r\n", false},
        {"[Run]\r\nAllOrNothing=no\r\n", false},
        {"[Run]\r\nAllOrNothing = YES \r\n", true},
        {"[Run]\r\nCommandTimeout=60\r\nAllOrNothing=yes\r\n", true},
        {"[Connection]\r\nAllOrNothing=yes\r\n", false},
        {"[Run]\r\nAllOrNothing=true\r\n", std::nullopt},
        {"[Run]\r\nAllOrNothing=1\r\n", std::nullopt},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.text);
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        if (c.expected) {
            EXPECT_EQ(db::configuredAllOrNothing(), *c.expected);
            continue;
        }
        try {
            db::configuredAllOrNothing();
            ADD_FAILURE() << "accepted";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("The setting AllOrNothing in section [Run] of %1 must be yes "
                                     "or no.")
                          .arg(settingsFile()));
        }
    }
}

} // namespace
