#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// A small ODBC client for the stand-in's tests: unixODBC + FreeTDS through the wide calls,
// reading every result set and every message of a batch. Values come back as text (a
// null QString for NULL) with the column's ODBC type, so tests see what a client sees.
class OdbcClient {
public:
    struct Message {
        QString state;
        int native = 0;
        QString text;
        int line = 0;
    };
    struct ResultSet {
        QStringList columns;
        QList<short> types; // SQL_INTEGER, SQL_DOUBLE, SQL_WVARCHAR, ...
        QList<QStringList> rows;
    };

    OdbcClient();
    ~OdbcClient();
    OdbcClient(const OdbcClient &) = delete;
    OdbcClient &operator=(const OdbcClient &) = delete;

    static QString connectionString(quint16 port, const QString &user, const QString &password,
                                    const QString &database = {});
    // Connects with a login time-out; on failure, messages() tells why.
    bool connect(const QString &connectionString, int loginTimeoutSeconds = 5);
    void disconnect();
    void setQueryTimeout(int seconds) { m_queryTimeout = seconds; }

    // Autocommit off: the driver begins a transaction (and another after each end of one).
    // False when the driver or the server refused; messages() tells why.
    bool setAutocommit(bool on);
    // SQLEndTran: commits or rolls back the driver's transaction.
    bool endTransaction(bool commit);

    // Runs one batch and reads all its results (SQLMoreResults to the end). False when any
    // part of it reported an error.
    bool execute(const QString &sql);

    const QList<ResultSet> &results() const { return m_results; }
    const QList<Message> &messages() const { return m_messages; }
    QString messageText() const; // all messages, one per line, for assertion output
    QList<long long> rowCounts() const { return m_rowCounts; }

private:
    void collectMessages(short handleType, void *handle);
    bool readResultSet(); // false when fetching failed part way

    void *m_env = nullptr;
    void *m_dbc = nullptr;
    void *m_stmt = nullptr;
    int m_queryTimeout = 0;
    QList<ResultSet> m_results;
    QList<Message> m_messages;
    QList<long long> m_rowCounts;
};
