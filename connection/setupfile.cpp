#include "connection/setupfile.h"

#include "connection/passwordscramble.h"
#include "toolkit/boundedfile.h"
#include "toolkit/codepage.h"
#include "toolkit/failure.h"
#include "toolkit/linereader.h"
#include "toolkit/programfolder.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <array>

namespace db {

namespace {

const QString kSetupFileName = QStringLiteral("InitPrg.txt");

constexpr int kSetupLines = 6;

using SetupLines = std::array<QByteArray, kSetupLines>;

// A line that is missing, or was not read completely, stays empty.
SetupLines readLines(QIODevice &device)
{
    SetupLines lines;
    toolkit::LineReader reader(device, kSetupFileCapBytes);
    for (QByteArray &line : lines) {
        if (reader.atEnd())
            break;
        line = reader.readLine();
        if (reader.failed()) {
            line.clear();
            break;
        }
    }
    return lines;
}

// The value is everything after the label, byte for byte; a line no longer than its
// label has an empty value.
QByteArray valueOf(const SetupLines &lines, int lineNumber)
{
    const QByteArray &line = lines[lineNumber - 1];
    const int labelBytes = kSetupLabelBytes[lineNumber - 1];
    return line.size() > labelBytes ? line.mid(labelBytes) : QByteArray();
}

void storeValues(const SetupLines &lines, ConnectionParams &params)
{
    // The password is unscrambled on its bytes; only then is any value decoded.
    params.ServerName = toolkit::fromCp1256(valueOf(lines, 1));
    params.IntegratedFlag = toolkit::fromCp1256(valueOf(lines, 3));
    params.LoginName = toolkit::fromCp1256(valueOf(lines, 5));
    params.Password = toolkit::fromCp1256(UnscramblePassword(valueOf(lines, 6)));
}

QByteArray encodeValue(const QString &text, const char *what)
{
    bool ok = false;
    QByteArray bytes = toolkit::toCp1256(text, &ok);
    if (!ok)
        throw toolkit::Failure(
            QStringLiteral("The %1 holds a character that the Windows Arabic code page "
                           "(1256) cannot carry.")
                .arg(QLatin1String(what)));
    if (bytes.contains('\r') || bytes.contains('\n'))
        throw toolkit::Failure(
            QStringLiteral("The %1 holds a line break.").arg(QLatin1String(what)));
    return bytes;
}

} // namespace

QString setupFileFirstName()
{
    return toolkit::programFolderWithSeparator() + kSetupFileName;
}

QString setupFileSecondName()
{
    return toolkit::programFolderWithoutSeparator() + QDir::separator() + kSetupFileName;
}

bool setupFileExists(const QString &path)
{
    const QFileInfo entry(path);
    return entry.exists() && !entry.isDir();
}

SetupFileResult readSetupFile(ConnectionParams &params)
{
    if (!setupFileExists(setupFileFirstName()))
        return SetupFileResult::Missing;
    readSetupValues(setupFileSecondName(), params);
    return SetupFileResult::Read;
}

void readSetupValues(const QString &path, ConnectionParams &params)
{
    params.ServerName.clear();
    params.LoginName.clear();
    params.IntegratedFlag = QStringLiteral("1");
    if (!setupFileExists(path))
        return;

    toolkit::BoundedRead file = toolkit::readRegularFile(path, kSetupFileCapBytes);
    switch (file.status) {
    case toolkit::BoundedRead::Missing: // gone since the presence check
        return;
    case toolkit::BoundedRead::Unreadable:
    case toolkit::BoundedRead::TooLarge:
        storeValues(SetupLines{}, params);
        return;
    case toolkit::BoundedRead::ReadFailed:
        // Only the lines that arrived whole count: drop what follows the last line end.
        file.bytes.truncate(file.bytes.lastIndexOf('\n') + 1);
        break;
    case toolkit::BoundedRead::Complete:
        break;
    }
    QBuffer buffer(&file.bytes);
    buffer.open(QIODevice::ReadOnly);
    readSetupLines(buffer, params);
}

void readSetupLines(QIODevice &device, ConnectionParams &params)
{
    storeValues(readLines(device), params);
}

QByteArray composeSetupFile(const QString &serverName, const QString &integratedFlag,
                            const QString &loginName, const QString &plainPassword)
{
    // The labels the set-up program writes; only their lengths matter to the reader.
    static constexpr std::array<const char *, kSetupLines> labels{
        "ServerName:", "Database:", "IntegratedSecurity: ", "Version:", "UserID:", "Password:"};

    const QByteArray password = ScramblePassword(encodeValue(plainPassword, "password"));
    if (password.contains('\r') || password.contains('\n'))
        throw toolkit::Failure(
            QStringLiteral("The password cannot be stored: its scrambled form holds a line "
                           "break."));
    const std::array<QByteArray, kSetupLines> values{
        encodeValue(serverName, "server name"),
        QByteArray(),
        encodeValue(integratedFlag, "integrated-security flag"),
        QByteArray(),
        encodeValue(loginName, "login name"),
        password};

    QByteArray file;
    for (int i = 0; i < kSetupLines; ++i) {
        const QByteArray label(labels[size_t(i)]);
        Q_ASSERT(label.size() == kSetupLabelBytes[i]);
        file += label + values[size_t(i)] + "\r\n";
    }
    return file;
}

} // namespace db
