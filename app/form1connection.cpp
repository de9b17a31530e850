#include "app/tform1.h"
#include "components/msgform/tmsgform.h"
#include "connection/dbconnection.h"
#include "connection/dbtable.h"
#include "connection/fallbacklogin.h"
#include "connection/serverconnection.h"
#include "connection/setupfile.h"
#include "toolkit/backgroundwork.h"
#include "toolkit/errorbox.h"
#include "toolkit/guardedapplication.h"

namespace {

// A test connection whose login waits off the interface thread, so that the window keeps
// painting during a run's login attempts (each may wait for the login time-out).
class OffThreadConnectionAttempt : public db::ConnectionAttempt {
public:
    void setLoginPrompt(bool prompt) override { m_connection.setLoginPrompt(prompt); }
    void setConnectionString(const QString &text) override
    {
        m_connection.setConnectionString(text);
    }
    void open() override
    {
        toolkit::runWhileRepainting([this] {
            m_connection.open();
            return true;
        });
    }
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

    // Failures from here on end the sequence and reach the standard error box through the
    // caller; the window still opens.
    const db::ConnectionParams &p = m_connectionParams;
    const QString connectionString =
        BuildConnectionString(p.ServerName, p.LoginName, p.Password, p.IntegratedFlag);
    ADOConnection1->setConnectionString(connectionString);
    ADOConnection1->open();
    ADOTable1->open();
    SelectDefaultAlias();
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
    env.makeTestConnection = [this]() -> std::unique_ptr<db::ConnectionAttempt> {
        if (m_running)
            return std::make_unique<OffThreadConnectionAttempt>();
        return std::make_unique<db::DbConnection>();
    };
    env.showMessage = [this](const QString &message) { toolkit::showPlainMessage(message, this); };
    env.fallback = db::readFallbackLogin();
    env.loginUsed = [this](const db::LoginUsed &used) { m_lastLogin = used; };
    return db::BuildConnectionString(std::move(ServerName), std::move(LoginName),
                                     std::move(Password), std::move(IntegratedFlag), env);
}
