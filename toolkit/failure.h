#pragma once

#include <QString>
#include <exception>

namespace toolkit {

// The program's common exception kind: every failure that a handler may show to the
// user travels as one of these, carrying a message a person can act on.
class Failure : public std::exception {
public:
    explicit Failure(QString message);

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace toolkit
