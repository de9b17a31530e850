// The program's settings as the database service reads them, through the real open.

#include "connection/dbconnection.h"
#include "connection/dberror.h"
#include "tests/support/qstringprint.h"
#include "toolkit/programfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
