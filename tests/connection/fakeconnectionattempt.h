#pragma once

#include "connection/connectionattempt.h"
#include "toolkit/failure.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

// A stand-in for the database service's connection that records what the server
// connection asks of it and answers each open as it is told.
struct FakeServer {
    enum class Answer { Open, RefuseLogin, FailOtherwise, RejectString };

    // One answer per open, in order; once they run out every open is refused.
    std::deque<Answer> answers;

    // What happened, in order: "prompt off", "open <string>", "close", "destroyed".
    QStringList events;
    QStringList openedStrings; // the string in force at each open
    int constructed = 0;
    int destroyed = 0;
    bool promptOnAtSomeOpen = false;

    std::unique_ptr<db::ConnectionAttempt> make();
    int alive() const { return constructed - destroyed; }
};

class FakeConnectionAttempt : public db::ConnectionAttempt {
public:
    explicit FakeConnectionAttempt(FakeServer &server) : m_server(server)
    {
        ++m_server.constructed;
    }
    ~FakeConnectionAttempt() override
    {
        ++m_server.destroyed;
        m_server.events << QStringLiteral("destroyed");
    }

    void setLoginPrompt(bool prompt) override
    {
        m_prompt = prompt;
        m_server.events << (prompt ? QStringLiteral("prompt on") : QStringLiteral("prompt off"));
    }

    void setConnectionString(const QString &connectionString) override
    {
        if (!m_server.answers.empty() &&
            m_server.answers.front() == FakeServer::Answer::RejectString) {
            m_server.answers.pop_front();
            m_server.events << QStringLiteral("rejected ") + connectionString;
            throw toolkit::Failure(
                QStringLiteral("The format of the initialization string is not valid."));
        }
        m_string = connectionString;
    }

    void open() override
    {
        m_server.events << QStringLiteral("open ") + m_string;
        m_server.openedStrings << m_string;
        if (m_prompt)
            m_server.promptOnAtSomeOpen = true;
        FakeServer::Answer answer = FakeServer::Answer::RefuseLogin;
        if (!m_server.answers.empty()) {
            answer = m_server.answers.front();
            m_server.answers.pop_front();
        }
        switch (answer) {
        case FakeServer::Answer::Open:
            m_open = true;
            return;
        case FakeServer::Answer::RefuseLogin:
        case FakeServer::Answer::RejectString:
            throw toolkit::Failure(QStringLiteral("Login failed for user 'x'."));
        case FakeServer::Answer::FailOtherwise:
            throw std::runtime_error("provider not found");
        }
    }

    void close() override
    {
        m_open = false;
        m_server.events << QStringLiteral("close");
    }

private:
    FakeServer &m_server;
    QString m_string;
    bool m_prompt = true; // a fresh connection would prompt, as ADO's does
    bool m_open = false;
};

inline std::unique_ptr<db::ConnectionAttempt> FakeServer::make()
{
    return std::make_unique<FakeConnectionAttempt>(*this);
}
