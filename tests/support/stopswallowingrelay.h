#pragma once

// Runs tests/support/stopswallowingrelay.cpp's relay: a loopback relay in front of a TDS
// server that passes everything on but a client's ATTENTION (the driver's cancel); from then
// on that connection hears nothing more, as from a server that never acknowledges a stop.
// The server goes on with its batch; the relay hangs up on it once its answer has ended and
// the client has hung up.

#include <QProcess>
#include <QString>
#include <QTest>

class StopSwallowingRelay {
public:
    // In front of the server on loopback port `serverPort`; false when it did not start.
    bool start(int serverPort)
    {
        m_process.start(QStringLiteral(STOP_SWALLOWING_RELAY), {QString::number(serverPort)});
        if (!m_process.waitForStarted(10000))
            return false;
        const QString prefix = QStringLiteral("listening on 127.0.0.1:");
        if (!QTest::qWaitFor([&] { return output().contains(QLatin1Char('\n')); }, 10000))
            return false;
        m_port = output().section(QLatin1Char('\n'), 0, 0).mid(prefix.size()).toInt();
        return m_port > 0;
    }
    ~StopSwallowingRelay()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    int port() const { return m_port; }
    // The stops kept from the server so far.
    int swallowedStops() { return int(output().count(QStringLiteral("swallowed an attention"))); }

private:
    QString output()
    {
        m_output += QString::fromLatin1(m_process.readAllStandardOutput());
        return m_output;
    }

    QProcess m_process;
    QString m_output;
    int m_port = 0;
};
