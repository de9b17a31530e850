// Values longer than the service's fetch buffer arrive in pieces; each piece must be joined
// without losing or doubling a character, Persian text and characters outside the basic
// plane included.
#include "connection/dbconnection.h"
#include "connection/dbtable.h"

#include "tests/support/programfolderoverride.h"
#include "tests/support/qstringprint.h"
#include "tests/support/standinprocess.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

QString repeatTo(const QString &unit, int length)
{
    QString text;
    while (text.size() < length)
        text += unit;
    text.truncate(length);
    return text;
}

TEST(DbTableLongValues, AreReadWholeAcrossTheFetchBuffer)
{
    QTemporaryDir folder;
    const ProgramFolderOverride programFolder(folder.path());

    const QString persian = QString::fromUtf16(u"\u0633\u0644\u0627\u0645 ");
    const QString astral = QString::fromUtf16(u"ab\U0001F600"); // a surrogate pair
    // Around the 4,096-unit buffer: one piece, exactly full, one unit over, many pieces;
    // the pair may fall on a piece's edge.
    const QList<QString> values = {
        repeatTo(QStringLiteral("x"), 4095), repeatTo(QStringLiteral("x"), 4096),
        repeatTo(QStringLiteral("x"), 4097), repeatTo(persian, 20000),
        repeatTo(astral, 4095 + 1),          repeatTo(astral, 9001),
    };

    StandinProcess server;
    server.addLogin(QStringLiteral("sa"), QStringLiteral("Long-Pw-1"), QStringLiteral("Main"));
    QString inserts = QStringLiteral("CREATE TABLE Texts(Id INTEGER, Body TEXT);");
    for (int i = 0; i < values.size(); ++i) {
        QString quoted = values[i];
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        inserts += QStringLiteral("INSERT INTO Texts VALUES (%1, '%2');").arg(i).arg(quoted);
    }
    server.createDatabase(QStringLiteral("Main"), inserts);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();

    db::DbConnection connection;
    connection.setConnectionString(
        QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Password=Long-Pw-1;Data Source=127.0.0.1,%1;"
                       "Initial Catalog=")
            .arg(server.port()));
    connection.open();
    db::DbTable table;
    table.setConnection(&connection);
    table.setTableName(QStringLiteral("Texts"));
    table.open();

    ASSERT_EQ(table.rowCount(), values.size());
    const int body = table.fieldIndex(QStringLiteral("Body"));
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        const QString read = table.valueText(i, body);
        EXPECT_EQ(read.size(), values[i].size());
        EXPECT_TRUE(read == values[i]);
    }
}

} // namespace
