#pragma once

// The real main window after a start against the stand-in, with the steps every run test
// takes: open it, choose a company, put a script in the view, read what the server received.

#include "app/startupwindows.h"
#include "components/scriptview/scriptview.h"
#include "connection/dbtable.h"
#include "startupfixture.h"
#include "tests/support/modalcloser.h"

#include <QPushButton>

#include <memory>

class MainWindowFixture : public StartupFixture {
protected:
    // The window after a start with the set-up login; `password` may make the login fail.
    void openWindow(const QString &password = QString::fromLatin1(kPassword))
    {
        writeSetupFile(QString::fromLatin1(kLogin), password);
        form = startMainWindow();
    }

    // The window after a start that got in through the fallback login alone (the set-up
    // file's login is refused). Call it through ASSERT_NO_FATAL_FAILURE.
    void openWindowThroughFallbackLogin()
    {
        writeSettings("[Connection]\nFallbackLoginName=admin\nFallbackPassword=adminpw\n",
                      QFile::ReadOwner | QFile::WriteOwner);
        openWindow(QStringLiteral("wrong"));
        ASSERT_TRUE(form->ADOTable1->isActive());
    }

    // Takes the fallback login out of the settings, so that every login of a later run is
    // refused.
    void removeFallbackLogin() { writeSettings("", QFile::ReadOwner | QFile::WriteOwner); }

    void chooseCompany(int aliasId)
    {
        ASSERT_TRUE(form->ADOTable1->locate(QStringLiteral("AliasID"), QString::number(aliasId)));
    }

    // The script view holding `text`, as after choosing a file.
    void loadScript(const QString &text)
    {
        form->Memo1->setPlainText(text);
        form->BitBtnDo->setEnabled(true);
    }

    // The batches the server received on connections that ran in `database`.
    QStringList batchesIn(const QString &database) const
    {
        QStringList texts;
        for (const QJsonObject &line : server.journal()) {
            if (line.value(QStringLiteral("database")).toString() == database)
                texts << line.value(QStringLiteral("text")).toString();
        }
        return texts;
    }

    ModalCloser closer;
    std::unique_ptr<TForm1> form;
};
