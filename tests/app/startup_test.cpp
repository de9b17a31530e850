#include "app/startupwindows.h"
#include "connection/dbconnection.h"
#include "connection/dbtable.h"
#include "startupfixture.h"
#include "tests/support/modalcloser.h"
#include "toolkit/guardedapplication.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using StartUp = StartupFixture;

namespace {
// The message of no working login, copied once, as the plain message box shows it (its
// lines are separated by a lone carriage return, which the box shows as a line break).
const QString kNoWorkingLogin =
    QStringLiteral("امکان برقراري ارتباط با بانک اطلاعات وجود ندارد، لطفا به کمک راهنما فايل ") +
    QStringLiteral("\nSetup.exe\nرا اجرا نموده و موارد را تنظيم نمائيد");

// Whether a window of the start-up notice is on screen.
bool startupNoticeVisible()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QStringLiteral("StartupNotice") && window->isVisible())
            return true;
    }
    return false;
}
} // namespace

TEST_F(StartUp, WorkingSetupLoginOpensTheMainConnectionAndTheAliasTable)
{
    writeSetupFile(QString::fromLatin1(kLogin), QString::fromLatin1(kPassword));
    ModalCloser closer;
    auto form = startMainWindow();

    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    EXPECT_TRUE(form->ADOConnection1->isOpen());
    ASSERT_TRUE(form->ADOTable1->isActive());
    EXPECT_EQ(form->ADOTable1->rowCount(), 2);
    EXPECT_EQ(form->ADOTable1->currentRow(), 0);
    EXPECT_EQ(form->ADOTable1->fieldText(QStringLiteral("DatabaseDesc")),
              QString::fromUtf8("شرکت یک"));

    // The main connection uses the returned string unchanged: the set-up login, no
    // catalog, so the login's default database holds the alias table.
    const QString expected = QStringLiteral("Provider=SQLOLEDB.1;User ID=zarvo;Password=\"") +
                             QString::fromLatin1(kPassword) +
                             QStringLiteral("\";Persist Security Info=True; Data Source=") +
                             dataSource() + QStringLiteral(";Initial Catalog=");
    EXPECT_EQ(form->ADOConnection1->connectionString(), expected);
    EXPECT_FALSE(form->BitBtnDo->isEnabled());
    EXPECT_FALSE(toolkit::GuardedApplication::instance()->terminationRequested());

    // The file dialog is made when first needed, not for the start.
    EXPECT_EQ(form->OpenDialog1, nullptr);
    EXPECT_TRUE(form->findChildren<QFileDialog *>().isEmpty());
    // The window comes and no start-up notice is left on screen.
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_FALSE(startupNoticeVisible());
}

TEST_F(StartUp, ClosingTheWindowClosesTheMainConnectionAndTheAliasTable)
{
    writeSetupFile(QString::fromLatin1(kLogin), QString::fromLatin1(kPassword));
    ModalCloser closer;
    auto form = startMainWindow();
    ASSERT_TRUE(form->ADOConnection1->isOpen());
    const int connections = server.connectionCount();
    form->show();

    form->close();

    EXPECT_FALSE(form->ADOConnection1->isOpen());
    EXPECT_FALSE(form->ADOTable1->isActive());
    // The server sees the main connection, the last one opened, go.
    EXPECT_TRUE(server.waitForLog(QStringLiteral("connection %1 closed").arg(connections), 5000))
        << server.log().toStdString();
}

// A set-up file whose password the server refuses, and a fallback login in a settings file
// only its owner can read.
struct FallbackCase {
    const char *name;
    const char *settings;
    const char *connectionStart; // how the main connection's string begins
    const char *login;           // the login the server then sees
};

void PrintTo(const FallbackCase &c, std::ostream *out)
{
    *out << c.name;
}

class StartUpThroughTheFallback : public StartupFixture,
                                  public ::testing::WithParamInterface<FallbackCase> {
protected:
    void SetUp() override
    {
        server.addLogin(QStringLiteral("spaced"), QStringLiteral(" Adm in "),
                        QStringLiteral("ZarvoMain"));
        StartupFixture::SetUp();
    }
};

TEST_P(StartUpThroughTheFallback, WrongPasswordWithAWorkingFallbackOpensThroughTheFallback)
{
    const FallbackCase &c = GetParam();
    writeSetupFile(QString::fromLatin1(kLogin), QStringLiteral("wrong"));
    writeSettings(c.settings, QFile::ReadOwner | QFile::WriteOwner);
    ModalCloser closer;
    auto form = startMainWindow();

    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    EXPECT_TRUE(form->ADOConnection1->isOpen());
    EXPECT_TRUE(form->ADOTable1->isActive());
    EXPECT_TRUE(
        form->ADOConnection1->connectionString().startsWith(QString::fromLatin1(c.connectionStart)))
        << form->ADOConnection1->connectionString().toStdString();
    EXPECT_TRUE(loginsSeen().contains(QString::fromLatin1(c.login)));
    // The set-up values are kept for the next call, which starts at the first attempt.
    EXPECT_EQ(form->connectionParams().LoginName, QString::fromLatin1(kLogin));
    EXPECT_EQ(form->connectionParams().Password, QStringLiteral("wrong"));
}

INSTANTIATE_TEST_SUITE_P(
    Fallbacks, StartUpThroughTheFallback,
    ::testing::Values(
        FallbackCase{"PlainPassword",
                     "[Connection]\r\nFallbackLoginName=admin\r\nFallbackPassword=adminpw\r\n",
                     "Provider=SQLOLEDB.1;User ID=admin;Password=adminpw;", "admin"},
        // Blanks at the ends of a quoted fallback password are the password's own.
        FallbackCase{"PasswordWithBlanksAtItsEnds",
                     "[Connection]\r\nFallbackLoginName=spaced\r\nFallbackPassword=\" Adm in "
                     "\"\r\n",
                     "Provider=SQLOLEDB.1;User ID=spaced;Password=\" Adm in \";", "spaced"}),
    [](const ::testing::TestParamInfo<FallbackCase> &info) {
        return std::string(info.param.name);
    });

// The notice of a fallback login left unused, for the settings file under `folder`.
QString unusedFallbackNotice(const QString &folder)
{
    return QStringLiteral("The fallback login in %1 is not used: other users of this computer "
                          "can read or change that file, and with it the login's password. "
                          "Allow its owner alone to read and write it (chmod 600) for the "
                          "fallback login to be used.")
        .arg(QDir::toNativeSeparators(
            QDir(folder).filePath(QStringLiteral("Options/ScriptRunner.ini"))));
}

// The user learns at the start why the fallback login is not used, before the message that
// no login worked.
TEST_F(StartUp, FallbackInAFileOthersCanReadIsNotUsedAndTheStartSaysWhy)
{
    writeSetupFile(QString::fromLatin1(kLogin), QStringLiteral("wrong"));
    writeSettings("[Connection]\r\nFallbackLoginName=admin\r\nFallbackPassword=adminpw\r\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return)); // why the fallback is not used
    closer.then(ModalCloser::pressKey(Qt::Key_Return)); // no working login
    closer.then(ModalCloser::pressKey(Qt::Key_Return)); // the error box
    auto form = startMainWindow();
    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    ASSERT_EQ(closer.seenTexts().size(), 3);
    EXPECT_EQ(closer.seenTexts().at(0), unusedFallbackNotice(folder.path()));
    EXPECT_EQ(closer.seenTexts().at(1), kNoWorkingLogin);
    EXPECT_FALSE(form->ADOConnection1->isOpen());
    EXPECT_FALSE(loginsSeen().contains(QStringLiteral("admin")));
}

// Told also when the set-up login works and the fallback is never needed.
TEST_F(StartUp, AnUnusedFallbackIsToldOnceWhenTheSetupLoginWorks)
{
    writeSetupFile(QString::fromLatin1(kLogin), QString::fromLatin1(kPassword));
    writeSettings("[Connection]\r\nFallbackLoginName=admin\r\nFallbackPassword=adminpw\r\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    auto form = startMainWindow();
    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    EXPECT_EQ(closer.seenTexts(), QStringList{unusedFallbackNotice(folder.path())});
    EXPECT_TRUE(form->ADOConnection1->isOpen());
    EXPECT_TRUE(form->ADOTable1->isActive());
}

TEST_F(StartUp, NoWorkingLoginShowsTheMessageThenTheErrorBoxAndTheWindowOpens)
{
    writeSetupFile(QString::fromLatin1(kLogin), QStringLiteral("wrong"));
    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    auto form = startMainWindow();

    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    ASSERT_EQ(closer.seenTexts().size(), 2);
    EXPECT_EQ(closer.seenTexts().at(0), kNoWorkingLogin);
    EXPECT_FALSE(closer.seenTexts().at(1).isEmpty()); // the open's own failure text
    EXPECT_FALSE(form->ADOConnection1->isOpen());
    EXPECT_FALSE(form->ADOTable1->isActive());
    EXPECT_EQ(form->ADOConnection1->connectionString(), QString());

    // The window is still usable: it shows, and the help button answers.
    form->show();
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(closer.seenClasses().last(), QStringLiteral("TShowMsgForm"));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(StartUp, MissingAliasTableReachesTheErrorBoxWithTheServersText)
{
    server.stop();
    StandinProcess other;
    other.addLogin(QStringLiteral("zarvo"), QStringLiteral("pw"), QStringLiteral("Empty"));
    other.createDatabase(QStringLiteral("Empty"));
    ASSERT_TRUE(other.start());
    QFile file(QDir(folder.path()).filePath(QStringLiteral("InitPrg.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(db::composeSetupFile(other.host() + QLatin1Char(',') + QString::number(other.port()),
                                    QString(), QStringLiteral("zarvo"), QStringLiteral("pw")));
    file.close();

    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    auto form = startMainWindow();
    ASSERT_EQ(closer.seenTexts().size(), 1);
    EXPECT_TRUE(closer.seenTexts().at(0).contains(QStringLiteral("Alias_Zarvo")))
        << closer.seenTexts().at(0).toStdString();
    EXPECT_TRUE(form->ADOConnection1->isOpen());
    EXPECT_FALSE(form->ADOTable1->isActive());
}

// A server of its own whose logins have blanks at the ends of their passwords.
class StartUpWithBlanks : public StartupFixture {
protected:
    void startServerWithBlankPasswords()
    {
        server.stop();
        blanks.addLogin(QStringLiteral("zarvo"), QStringLiteral("pw"), QStringLiteral("ZarvoMain"));
        blanks.addLogin(QStringLiteral("admin"), QStringLiteral(" Adm in "),
                        QStringLiteral("ZarvoMain"));
        blanks.enableJournal();
        blanks.createDatabase(QStringLiteral("ZarvoMain"),
                              QStringLiteral("CREATE TABLE Alias_Zarvo(AliasID INTEGER, "
                                             "DatabaseDesc TEXT, DatabaseNames TEXT);"
                                             "INSERT INTO Alias_Zarvo VALUES(1, 'One', 'C1');"));
        QString error;
        ASSERT_TRUE(blanks.start(&error)) << error.toStdString();
    }

    void writeSetupFileFor(const QString &password)
    {
        QFile file(QDir(folder.path()).filePath(QStringLiteral("InitPrg.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            db::composeSetupFile(blanks.host() + QLatin1Char(',') + QString::number(blanks.port()),
                                 QString(), QStringLiteral("zarvo"), password));
    }

    QStringList loginsSeenByBlanks() const
    {
        QStringList logins;
        for (const QJsonObject &line : blanks.journal())
            logins.append(line.value(QStringLiteral("login")).toString());
        return logins;
    }

    StandinProcess blanks;
};

TEST_F(StartUpWithBlanks, SetupFileValuesLoseTheirEndBlanksAsTheyAlwaysHave)
{
    // Installed set-up files may carry stray blanks that logins have always ignored.
    startServerWithBlankPasswords();
    writeSetupFileFor(QStringLiteral("pw  "));
    ModalCloser closer;
    auto form = startMainWindow();

    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    EXPECT_EQ(form->connectionParams().Password, QStringLiteral("pw  "));
    EXPECT_TRUE(form->ADOConnection1->isOpen());
    EXPECT_TRUE(form->ADOConnection1->connectionString().startsWith(
        QStringLiteral("Provider=SQLOLEDB.1;User ID=zarvo;Password=pw  ;")));
    EXPECT_FALSE(loginsSeenByBlanks().contains(QStringLiteral("admin")));
}
