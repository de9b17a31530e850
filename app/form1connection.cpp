#include "app/startupnotice.h"
#include "app/tform1.h"
#include "components/msgform/tmsgform.h"
#include "connection/dbconnection.h"
#include "connection/dbtable.h"
#include "connection/fallbacklogin.h"
#include "connection/serverconnection.h"
#include "connection/setupfile.h"
#include "toolkit/backgroundwork.h"
#include "toolkit/errorbox.h"
#include "toolkit/guard.h"
#include "toolkit/guardedapplication.h"

#include <functional>

namespace {

// The waits on the server, beside the interface thread while the windows repaint. The work
// holds copies of what it uses (see db::DbConnection::Wait).
void waitWhileRepainting(const std::function<void()> &work)
{
    toolkit::runWhileRepainting([work] {
        work();
        return true;
    });
}

// A test connection whose login waits off the interface thread, so that the windows keep
// painting during the login attempts of the start and of a run (each may wait for the login
// time-out).
class OffThreadConnectionAttempt : public db::ConnectionAttempt {
public:
    void setLoginPrompt(bool prompt) override { m_connection.setLoginPrompt(prompt); }
    void setConnectionString(const QString &text) override
    {
        m_connection.setConnectionString(text);
    }
    void open() override { m_connection.open(waitWhileRepainting); }
    void close() override { m_connection.close(); }

private:
    db::DbConnection m_connection;
};

} // namespace

void TForm1::FormCreate()
{
    ADOConnection1->close();

    m_connectionParams.Password.clear();
    if (!ReadSetupFile(m_connectionParams)) {
        // The user has seen why; the event loop ends as soon as it starts.
        if (auto *app = toolkit::GuardedApplication::instance()) {
            app->setTag(kMissingSetupFileTag);
            app->requestTermination();
        }
        return;
    }
    // The rest talks to the server. It waits for the window's first show, so that the
    // window comes without waiting for the server (see showEvent).
    m_serverStepsAwaitShow = true;
}

void TForm1::runServerSteps()
{
    // Failures from here on end the sequence and reach the standard error box through the
    // caller; the window still opens (or stays open).
    const db::ConnectionParams &p = m_connectionParams;
    m_startupNotice->setServerName(p.ServerName);
    tellUnusedFallbackLogin(this);
    const QString connectionString =
        BuildConnectionString(p.ServerName, p.LoginName, p.Password, p.IntegratedFlag);
    ADOConnection1->setConnectionString(connectionString);
    openMainConnection();
    openAliasTable();
    SelectDefaultAlias();
}

void TForm1::runServerStepsAfterFirstShow()
{
    // The window is on screen with an empty company list. The notice still says that the
    // start is connecting when that takes over a second, until the next window of ours (a
    // message, the error box) shows or the steps end.
    m_startupNotice = std::make_unique<StartupNotice>();
    m_serverStepsRunning = true;
    toolkit::guarded([this] { runServerSteps(); });
    m_serverStepsRunning = false;
    m_startupNotice.reset();
    if (isVisible()) // the hint only beside the window
        toolkit::guarded([this] { FormShow(); });
    Q_EMIT startupFinished();
}

void TForm1::openMainConnection()
{
    // The login waits on a worker thread; the connection and its listeners hear of it here.
    ADOConnection1->open(waitWhileRepainting);
}

void TForm1::openAliasTable()
{
    // The rows are read on a worker thread and installed here, on the interface thread,
    // which tells the controls.
    ADOTable1->open(waitWhileRepainting);
}

bool TForm1::ReadSetupFile(db::ConnectionParams &params)
{
    if (db::readSetupFile(params) == db::SetupFileResult::Missing) {
        toolkit::showPlainMessage(QStringLiteral("File Not Found InitPrg.txt"), this);
        MsgFormHelp->ShowMessageIndex(1);
        return false;
    }
    return true;
}

QString TForm1::BuildConnectionString(QString ServerName, QString LoginName, QString Password,
                                      QString IntegratedFlag)
{
    db::ServerConnectionEnv env;
    env.makeTestConnection = []() -> std::unique_ptr<db::ConnectionAttempt> {
        return std::make_unique<OffThreadConnectionAttempt>();
    };
    env.showMessage = [this](const QString &message) { toolkit::showPlainMessage(message, this); };
    env.fallback = db::readFallbackLogin();
    env.loginUsed = [this](const db::LoginUsed &used) { m_lastLogin = used; };
    return db::BuildConnectionString(std::move(ServerName), std::move(LoginName),
                                     std::move(Password), std::move(IntegratedFlag), env);
}
