#include "connection/serverconnection.h"

#include "connection/connectionattempt.h"
#include "toolkit/failure.h"

#include <exception>

namespace db {

namespace {

const QString kIntegratedFlag = QStringLiteral("1");

// The test connection is closed and released on every way out of a call.
struct CloseAndRelease {
    void operator()(db::ConnectionAttempt *connection) const noexcept
    {
        try {
            connection->close();
        } catch (const std::exception &) {
            // A close that fails leaves nothing to undo; the object goes anyway.
        }
        delete connection;
    }
};

using TestConnection = std::unique_ptr<db::ConnectionAttempt, CloseAndRelease>;

// One login attempt: any failure, whatever its cause, only means "try the next one".
bool tryOpen(db::ConnectionAttempt &connection, const QString &connectionString)
{
    try {
        connection.setConnectionString(connectionString);
        connection.open();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QString setupLoginString(const QString &server, const QString &login, const QString &password,
                         const QString &flag)
{
    QString text = QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=") +
                   quoteConnectionValue(server) + QStringLiteral(";User ID=") +
                   quoteConnectionValue(login) + QStringLiteral(";Password=") +
                   quoteConnectionValue(password) + QStringLiteral(";");
    if (!flag.isEmpty())
        text += QStringLiteral("Integrated Security=SSPI;Persist Security Info=False;");
    else if (!password.isEmpty())
        text += QStringLiteral("Persist Security Info=True;");
    else
        text += QStringLiteral("Persist Security Info=False;");
    return text;
}

QString fallbackLoginString(const QString &server, const FallbackLogin &fallback)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Password=") +
           quoteConnectionValue(fallback.password, EndBlanks::Kept) +
           QStringLiteral(";Persist Security Info=True;User ID=") +
           quoteConnectionValue(fallback.name, EndBlanks::Kept) + QStringLiteral(";Data Source=") +
           quoteConnectionValue(server) + QStringLiteral(";Initial Catalog=master");
}

QString integratedLoginString(const QString &server)
{
    return QStringLiteral(
               "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
               "Data Source=") +
           quoteConnectionValue(server) + QStringLiteral(";Initial Catalog=master");
}

// The two forms handed out; both name no database.
QString integratedResult(const QString &server)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;"
                          "                     " // 21 blanks, as the product has always written
                          "Persist Security Info=False;Data Source=") +
           quoteConnectionValue(server) + QStringLiteral(";Initial Catalog=");
}

QString loginResult(const QString &server, const QString &login, const QString &password,
                    EndBlanks loginBlanks)
{
    return QStringLiteral("Provider=SQLOLEDB.1;User ID=") +
           quoteConnectionValue(login, loginBlanks) + QStringLiteral(";Password=") +
           quoteConnectionValue(password, loginBlanks) +
           QStringLiteral(";Persist Security Info=True; Data Source=") +
           quoteConnectionValue(server) + QStringLiteral(";Initial Catalog=");
}

} // namespace

QString quoteConnectionValue(const QString &value, EndBlanks endBlanks)
{
    const QChar doubleQuote(u'"');
    const QChar singleQuote(u'\'');
    const bool hasDouble = value.contains(doubleQuote);
    const bool hasSingle = value.contains(singleQuote);
    // The parser trims exactly what QString::trimmed() does.
    const bool keepEnds = endBlanks == EndBlanks::Kept && value.trimmed().size() != value.size();
    if (!hasDouble && !hasSingle && !value.contains(u';') && !keepEnds)
        return value;
    if (!hasDouble)
        return doubleQuote + value + doubleQuote;
    if (!hasSingle)
        return singleQuote + value + singleQuote;
    QString doubled = value;
    doubled.replace(doubleQuote, QStringLiteral("\"\""));
    return doubleQuote + doubled + doubleQuote;
}

QString connectionFailureMessage()
{
    return QStringLiteral(
               "امکان برقراري ارتباط با بانک اطلاعات وجود ندارد، لطفا به کمک راهنما فايل ") +
           QChar(u'\r') + QStringLiteral("Setup.exe") + QChar(u'\r') +
           QStringLiteral("را اجرا نموده و موارد را تنظيم نمائيد");
}

QString BuildConnectionString(QString ServerName, QString LoginName, QString Password,
                              QString IntegratedFlag, const ServerConnectionEnv &env)
{
    // The arguments are this call's working copies; a fallback login changes only them.
    TestConnection connection(env.makeTestConnection().release());
    if (!connection)
        throw toolkit::Failure(QStringLiteral("No test connection could be made."));
    connection->setLoginPrompt(false);

    const auto tell = [&env](LoginUsed::Kind kind, const QString &name) {
        if (env.loginUsed)
            env.loginUsed(LoginUsed{kind, name});
    };
    bool opened =
        tryOpen(*connection, setupLoginString(ServerName, LoginName, Password, IntegratedFlag));
    EndBlanks loginBlanks = EndBlanks::Trimmed;
    bool fallbackUsed = false;
    if (!opened && env.fallback.isSet) {
        opened = tryOpen(*connection, fallbackLoginString(ServerName, env.fallback));
        if (opened) {
            fallbackUsed = true;
            loginBlanks = EndBlanks::Kept;
            LoginName = env.fallback.name;
            Password = env.fallback.password;
            IntegratedFlag.clear();
        }
    }
    if (!opened) {
        opened = tryOpen(*connection, integratedLoginString(ServerName));
        if (!opened) {
            env.showMessage(connectionFailureMessage());
            connection.reset();
            tell(LoginUsed::Kind::None, QString());
            return {};
        }
        IntegratedFlag = kIntegratedFlag;
    }
    connection.reset();

    if (IntegratedFlag == kIntegratedFlag) {
        tell(LoginUsed::Kind::Integrated, QString());
        return integratedResult(ServerName);
    }
    tell(fallbackUsed ? LoginUsed::Kind::Fallback : LoginUsed::Kind::SetupFile, LoginName);
    return loginResult(ServerName, LoginName, Password, loginBlanks);
}

} // namespace db
