#include "connection/connectionstring.h"

#include "connection/dberror.h"
#include "connection/oledbstring.h"

#include <QList>
#include <QPair>
#include <algorithm>
#include <optional>

namespace db {

namespace {

enum class Key {
    Provider,
    Server,
    Database,
    User,
    Password,
    Integrated,
    PacketSize,
    EncryptData,
    TrustCertificate,
    Ignored,
    Unknown
};

Key classify(const QString &key)
{
    static const QList<QPair<QString, Key>> known = {
        {QStringLiteral("provider"), Key::Provider},
        {QStringLiteral("data source"), Key::Server},
        {QStringLiteral("server"), Key::Server},
        {QStringLiteral("address"), Key::Server},
        {QStringLiteral("addr"), Key::Server},
        {QStringLiteral("network address"), Key::Server},
        {QStringLiteral("initial catalog"), Key::Database},
        {QStringLiteral("database"), Key::Database},
        {QStringLiteral("user id"), Key::User},
        {QStringLiteral("uid"), Key::User},
        {QStringLiteral("password"), Key::Password},
        {QStringLiteral("pwd"), Key::Password},
        {QStringLiteral("integrated security"), Key::Integrated},
        {QStringLiteral("trusted_connection"), Key::Integrated},
        // Provider settings with no counterpart that matters here.
        {QStringLiteral("persist security info"), Key::Ignored},
        {QStringLiteral("auto translate"), Key::Ignored},
        {QStringLiteral("use procedure for prepare"), Key::Ignored},
        {QStringLiteral("packet size"), Key::PacketSize},
        {QStringLiteral("workstation id"), Key::Ignored},
        {QStringLiteral("application name"), Key::Ignored},
        {QStringLiteral("use encryption for data"), Key::EncryptData},
        {QStringLiteral("trust server certificate"), Key::TrustCertificate},
        {QStringLiteral("tag with column collation when possible"), Key::Ignored},
    };
    for (const auto &[name, kind] : known) {
        if (name == key)
            return kind;
    }
    return Key::Unknown;
}

bool isSqlServerProvider(const QString &provider)
{
    const QString p = provider.trimmed();
    return p.compare(QLatin1String("SQLOLEDB.1"), Qt::CaseInsensitive) == 0 ||
           p.compare(QLatin1String("SQLOLEDB"), Qt::CaseInsensitive) == 0;
}

bool readIntegrated(const QString &value)
{
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("sspi") || v == QLatin1String("true") || v == QLatin1String("yes"))
        return true;
    if (v.isEmpty() || v == QLatin1String("false") || v == QLatin1String("no"))
        return false;
    throw DbError(
        QStringLiteral("The connection string's Integrated Security must be SSPI, True or False."));
}

// A provider's Boolean setting: True or False (also Yes or No), in any letter case.
bool readBoolean(const QString &value, const char *name)
{
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("yes"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("no"))
        return false;
    throw DbError(QStringLiteral("The connection string's %1 must be True or False.")
                      .arg(QLatin1String(name)));
}

// The driver's own words for the encryption. FreeTDS: "Encryption" off, request (the login
// encrypted when the server can, the data only when the server insists) or require; it
// checks the certificate only when its configuration names a CA file. Microsoft's drivers
// (17 and 18): "Encrypt" and "TrustServerCertificate", yes or no; with Encrypt=no the login
// is still encrypted.
QString encryptionAttributes(Encryption encryption, bool freeTds)
{
    if (freeTds)
        return encryption == Encryption::LoginOnly ? QStringLiteral("Encryption={request};")
                                                   : QStringLiteral("Encryption={require};");
    switch (encryption) {
    case Encryption::LoginOnly:
        return QStringLiteral("Encrypt={no};TrustServerCertificate={yes};");
    case Encryption::Checked:
        return QStringLiteral("Encrypt={yes};TrustServerCertificate={no};");
    case Encryption::Unchecked:
        break;
    }
    return QStringLiteral("Encrypt={yes};TrustServerCertificate={yes};");
}

// A packet size as SQL Server allows it: 512 to 32,767 bytes.
int readPacketSize(const QString &value)
{
    bool ok = false;
    const int size = value.trimmed().toInt(&ok);
    if (!ok || size < 512 || size > 32767)
        throw DbError(QStringLiteral(
            "The connection string's Packet Size must be a number from 512 to 32767."));
    return size;
}

struct ServerAddress {
    QString host;
    QString instance;
    QString port;
};

ServerAddress parseServer(const QString &dataSource, bool freeTds)
{
    QString s = dataSource.trimmed();
    if (s.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        s = s.mid(4).trimmed();
    else if (s.startsWith(QLatin1String("np:"), Qt::CaseInsensitive) ||
             s.startsWith(QLatin1String("lpc:"), Qt::CaseInsensitive))
        throw DbError(
            QStringLiteral(
                "Only TCP connections are supported; remove the protocol prefix from the server "
                "name '%1'.")
                .arg(s));

    ServerAddress address;
    const qsizetype comma = s.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        address.port = s.mid(comma + 1).trimmed();
        s = s.left(comma).trimmed();
        bool ok = false;
        const int port = address.port.toInt(&ok);
        const bool digitsOnly =
            !address.port.isEmpty() && std::all_of(address.port.cbegin(), address.port.cend(),
                                                   [](QChar c) { return c.isDigit(); });
        if (!ok || !digitsOnly || port < 1 || port > 65535)
            throw DbError(QStringLiteral("The server's port '%1' is not a number from 1 to 65535.")
                              .arg(address.port));
        address.port = QString::number(port);
    }
    const qsizetype backslash = s.indexOf(QLatin1Char('\\'));
    if (backslash >= 0) {
        address.instance = s.mid(backslash + 1).trimmed();
        s = s.left(backslash).trimmed();
        if (address.instance.isEmpty())
            throw DbError(
                QStringLiteral("The server name '%1' ends in '\\' without an instance name.")
                    .arg(dataSource.trimmed()));
    }
    // SQLOLEDB reads an empty name, "." and "(local)" as this computer's default server.
    if (s.isEmpty() || s == QLatin1String(".") ||
        s.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        s = freeTds ? QStringLiteral("127.0.0.1") : QStringLiteral("(local)");
    address.host = s;
    return address;
}

} // namespace

bool isFreeTdsDriver(const QString &driver)
{
    return driver.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive) ||
           driver.contains(QLatin1String("tdsodbc"), Qt::CaseInsensitive);
}

QString braceQuoteOdbcValue(const QString &value, const QString &driver, const QString &what)
{
    if (isFreeTdsDriver(driver)) {
        if (value.contains(QLatin1String("};")))
            throw DbError(QStringLiteral("The %1 contains \"};\", which the FreeTDS driver cannot "
                                         "accept in a connection string.")
                              .arg(what));
        return QLatin1Char('{') + value + QLatin1Char('}');
    }
    QString escaped = value;
    escaped.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

OdbcConnectionString buildOdbcConnectionString(const QString &oledb, const QString &odbcDriver,
                                               const QString &defaultProvider,
                                               Encryption encryption)
{
    if (oledb.trimmed().isEmpty())
        throw DbError(QStringLiteral("The connection string is empty."));
    if (odbcDriver.trimmed().isEmpty())
        throw DbError(QStringLiteral("No ODBC driver is configured."));

    QString provider = defaultProvider;
    QString dataSource;
    QString database;
    QString user;
    QString password;
    bool integrated = false;
    int packetSize = 0;
    std::optional<bool> encryptData;
    std::optional<bool> trustCertificate;

    const QList<OleDbItem> items = parseOleDbString(oledb);
    if (items.isEmpty())
        throw DbError(QStringLiteral("The connection string is empty."));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const OleDbItem &item = items.at(i);
        switch (classify(item.key)) {
        case Key::Provider:
            provider = item.value;
            break;
        case Key::Server:
            dataSource = item.value;
            break;
        case Key::Database:
            database = item.value;
            break;
        case Key::User:
            user = item.value;
            break;
        case Key::Password:
            password = item.value;
            break;
        case Key::Integrated:
            integrated = readIntegrated(item.value);
            break;
        case Key::PacketSize:
            packetSize = readPacketSize(item.value);
            break;
        case Key::EncryptData:
            encryptData = readBoolean(item.value, "Use Encryption for Data");
            break;
        case Key::TrustCertificate:
            trustCertificate = readBoolean(item.value, "Trust Server Certificate");
            break;
        case Key::Ignored:
            break;
        case Key::Unknown:
            // The keyword is not named: after a password holding ";" it may be part of it.
            throw DbError(QStringLiteral("The connection string has a keyword that the SQL Server "
                                         "provider does not know (item %1).")
                              .arg(i + 1));
        }
    }
    if (!isSqlServerProvider(provider))
        throw DbError(
            QStringLiteral("The provider '%1' is not supported; only SQLOLEDB.1 (SQL Server) is.")
                .arg(provider.trimmed().isEmpty() ? QStringLiteral("(none)") : provider.trimmed()));

    const bool freeTds = isFreeTdsDriver(odbcDriver);
    const ServerAddress address = parseServer(dataSource, freeTds);
    const auto quote = [&](const QString &value, const QString &what) {
        return braceQuoteOdbcValue(value, odbcDriver, what);
    };

    // Every attribute ends in ";": FreeTDS keeps a braced value's closing brace otherwise.
    QString text = QStringLiteral("Driver=") + quote(odbcDriver, QStringLiteral("driver name")) +
                   QLatin1Char(';');
    QString server = address.host;
    if (!address.instance.isEmpty() && address.port.isEmpty())
        server += QLatin1Char('\\') + address.instance;
    if (!address.port.isEmpty() && !freeTds)
        server += QLatin1Char(',') + address.port;
    text +=
        QStringLiteral("Server=") + quote(server, QStringLiteral("server name")) + QLatin1Char(';');
    if (!address.port.isEmpty() && freeTds)
        text += QStringLiteral("Port=") + quote(address.port, QStringLiteral("port")) +
                QLatin1Char(';');
    if (freeTds)
        text += QStringLiteral("TDS_Version={7.4};");
    // FreeTDS asks the server for this size at login; other drivers take it only as a
    // connection attribute, so it is left out of their string.
    if (freeTds && packetSize > 0)
        text += QStringLiteral("PacketSize=%1;").arg(packetSize);
    if (!database.isEmpty())
        text += QStringLiteral("Database=") + quote(database, QStringLiteral("database name")) +
                QLatin1Char(';');
    if (integrated) {
        text += QStringLiteral("Trusted_Connection={Yes};");
        password.clear();
    } else {
        text +=
            QStringLiteral("UID=") + quote(user, QStringLiteral("login name")) + QLatin1Char(';');
        text +=
            QStringLiteral("PWD=") + quote(password, QStringLiteral("password")) + QLatin1Char(';');
    }
    if (encryptData || trustCertificate) {
        // The provider encrypted the data only when asked, and then checked the certificate
        // unless told to trust it.
        encryption = !encryptData.value_or(false)       ? Encryption::LoginOnly
                     : trustCertificate.value_or(false) ? Encryption::Unchecked
                                                        : Encryption::Checked;
    }
    text += encryptionAttributes(encryption, freeTds);
    return {text, password};
}

QString translateConnectionString(const QString &oledb, const QString &odbcDriver)
{
    return buildOdbcConnectionString(oledb, odbcDriver).text;
}

QString hideSecret(QString text, const QString &secret)
{
    if (secret.size() >= 3)
        text.replace(secret, QStringLiteral("****"));
    return text;
}

} // namespace db
