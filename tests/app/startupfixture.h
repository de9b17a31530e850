#pragma once

#include "app/startupwindows.h"
#include "app/tform1.h"
#include "connection/setupfile.h"
#include "tests/support/qstringprint.h"
#include "tests/support/standinprocess.h"
#include "toolkit/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// A program folder of our own and a stand-in server whose login "zarvo" has the alias
// table in its default database, as the product sets a server up.
// The start-up notice's window, when one is on screen.
inline QWidget *visibleStartupNotice()
{
    // Only visible top-level widgets named "StartupNotice" match, so a notice that exists but is
    // hidden counts as absent.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QStringLiteral("StartupNotice") && window->isVisible())
            return window;
    }
    return nullptr;
}

// The main window as the program starts it, shown, once its logins, company list and hint
// request are done.
inline std::unique_ptr<TForm1> startMainWindow()
{
    std::unique_ptr<TForm1> form = createMainWindow();
    // The spy is attached before show() so that it cannot miss a startupFinished emitted during
    // the show.
    QSignalSpy finished(form.get(), &TForm1::startupFinished);
    form->show();
    // This is EXPECT rather than ASSERT because gtest's ASSERT cannot return from a function that
    // returns a value. On a timeout the form is still returned, and the caller's later checks
    // fail.
    EXPECT_TRUE(QTest::qWaitFor([&finished] { return finished.count() > 0; }, 60000))
        << "the start did not finish";
    return form;
}

class StartupFixture : public ::testing::Test {
protected:
    static constexpr const char *kLogin = "zarvo";
    // The password contains ';', '}' and '=', so it cannot sit bare in a connection string, and
    // startup_test expects it in double quotes.
    static constexpr const char *kPassword = "p;w}=1";

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // This must come before any window is created, because creating one reads InitPrg.txt from
        // the program folder.
        toolkit::setProgramFolderForTesting(folder.path());
        server.addLogin(QString::fromLatin1(kLogin), QString::fromLatin1(kPassword),
                        QStringLiteral("ZarvoMain"));
        // "admin" is the login that the settings-file fallback tests name.
        server.addLogin(QStringLiteral("admin"), QStringLiteral("adminpw"),
                        QStringLiteral("ZarvoMain"));
        // The journal records each login the server sees, and loginsSeen() reads it.
        server.enableJournal();
        server.createDatabase(
            QStringLiteral("ZarvoMain"),
            QString::fromUtf8("CREATE TABLE Alias_Zarvo(AliasID INTEGER, DatabaseDesc TEXT, "
                              "DatabaseNames TEXT);"
                              "INSERT INTO Alias_Zarvo VALUES(1, 'شرکت یک', 'Company1');"
                              "INSERT INTO Alias_Zarvo VALUES(2, 'شرکت دو', 'Company2');"));
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    // The folder is deleted with the fixture, so later tests in the same process must not keep
    // pointing at it.
    void TearDown() override { toolkit::setProgramFolderForTesting(QString()); }

    QString dataSource() const
    {
        // This gives "host,port", the Data Source that the set-up file and the expected connection
        // strings use.
        return server.host() + QLatin1Char(',') + QString::number(server.port());
    }

    void writeSetupFile(const QString &login, const QString &password,
                        const QString &flag = QString())
    {
        QFile file(QDir(folder.path()).filePath(QStringLiteral("InitPrg.txt")));
        // WriteOnly truncates, so calling this again replaces the previous set-up file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(db::composeSetupFile(dataSource(), flag, login, password));
    }

    void writeSettings(const QByteArray &text, QFile::Permissions permissions)
    {
        QDir(folder.path()).mkpath(QStringLiteral("Options"));
        QFile file(QDir(folder.path()).filePath(QStringLiteral("Options/ScriptRunner.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        // Permissions are set after close(), once the text is written. ReadOther or ReadGroup
        // makes the program ignore the fallback login and show unusedFallbackNotice.
        ASSERT_TRUE(file.setPermissions(permissions));
    }

    QStringList loginsSeen() const
    {
        QStringList logins;
        // A journal line without "login" adds an empty string.
        for (const QJsonObject &line : server.journal())
            logins.append(line.value(QStringLiteral("login")).toString());
        return logins;
    }

    QTemporaryDir folder;
    StandinProcess server;
};
