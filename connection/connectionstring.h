#pragma once

#include <QString>

namespace db {

// What an OLE DB style connection string ("Provider=SQLOLEDB.1;Data Source=...") becomes for
// the ODBC driver. `password` is kept so that failure texts can be checked for it.
struct OdbcConnectionString {
    QString text;     // the ODBC connection string for SQLDriverConnect
    QString password; // the password it carries (empty for integrated security)
};

// How the link to the server is protected.
enum class Encryption {
    // The login protected, the data not encrypted, the server's certificate not checked: what
    // the OLE DB provider SQLOLEDB does, and what a server with a self-signed certificate (the
    // usual on-premises set-up) allows.
    LoginOnly,
    // Everything encrypted; the login fails unless the server's certificate is trusted.
    Checked,
    // Everything encrypted; the server's certificate is not checked.
    Unchecked,
};

// Whether `driver` names FreeTDS's ODBC driver, whose connection-string parser differs from
// the ODBC rules in how it reads braced values.
bool isFreeTdsDriver(const QString &driver);

// Encloses an ODBC attribute value in braces so that no character in it can end the
// attribute or start another one. FreeTDS reads "{...}" up to the first "};" and takes a
// "}" inside literally; other drivers follow ODBC and want "}" doubled. Throws DbError
// naming `what` (never the value) when FreeTDS cannot carry the value.
QString braceQuoteOdbcValue(const QString &value, const QString &driver, const QString &what);

// Translates an OLE DB style connection string for the SQL Server provider into the ODBC
// driver's string. Keys in any letter case; values unquoted or quoted with " or ' (the quote
// doubled inside). A string without a Provider uses `defaultProvider`. "Packet Size" (512 to
// 32767) reaches FreeTDS as its PacketSize; other drivers take no packet size in the string.
// The encryption is said explicitly for every driver (Microsoft's Driver 18 would otherwise
// encrypt and check the certificate): from "Use Encryption for Data" and "Trust Server
// Certificate" when the string holds either, else `encryption`. Throws DbError for an empty
// or malformed string or another provider; the message never holds the password.
OdbcConnectionString
buildOdbcConnectionString(const QString &oledb, const QString &odbcDriver,
                          const QString &defaultProvider = QStringLiteral("SQLOLEDB.1"),
                          Encryption encryption = Encryption::LoginOnly);

// The ODBC connection string alone (see buildOdbcConnectionString).
QString translateConnectionString(const QString &oledb, const QString &odbcDriver);

// Replaces every occurrence of `secret` in `text` with asterisks. Secrets shorter than three
// characters are left alone: hiding them would garble ordinary words in a message.
QString hideSecret(QString text, const QString &secret);

} // namespace db
