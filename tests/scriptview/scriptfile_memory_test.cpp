// Loading a script when memory runs out: a sentence that says what could not be done, and a
// view that goes on working. The load runs in a child process whose address space is capped.
#include "script/scriptfile.h"
#include "toolkit/backgroundwork.h"
#include "toolkit/failure.h"
#include "viewhelpers.h"

#include "tests/support/qstringprint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_LINUX
// The process's address space now, in bytes.
qint64 addressSpace()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

struct MemoryCase {
    const char *name;
    qint64 lineBreaks; // the file: this many line feeds, or
    qint64 zeros;      // this many zero bytes (a sparse file)
    qint64 roomBytes;  // address space allowed beyond what the child has
    QString sizeText;
};

void PrintTo(const MemoryCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoadOutOfMemory : public ViewFixture, public ::testing::WithParamInterface<MemoryCase> {
protected:
    QTemporaryDir folder;
};

TEST_P(LoadOutOfMemory, GivesASentenceAndTheViewGoesOn)
{
    const MemoryCase &c = GetParam();
    const QString path = QDir(folder.path()).filePath(QStringLiteral("big.sql"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (c.zeros > 0) {
            ASSERT_TRUE(file.resize(c.zeros));
        } else {
            const QByteArray block(1 << 20, '\n');
            for (qint64 left = c.lineBreaks; left > 0; left -= block.size())
                ASSERT_EQ(file.write(block.constData(), qMin<qint64>(left, block.size())),
                          qMin<qint64>(left, block.size()));
        }
    }
    view.setPlainText(QStringLiteral("SELECT 1"));

    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        const rlimit cap{rlim_t(addressSpace() + c.roomBytes), RLIM_INFINITY};
        QByteArray report;
        if (setrlimit(RLIMIT_AS, &cap) != 0) {
            report = "cannot cap";
        } else {
            view.clear();
            try {
                view.setScript(toolkit::runWhileRepainting([&] { return scriptfile::load(path); }));
                report = "loaded";
            } catch (const toolkit::Failure &failure) {
                report = failure.message().toUtf8();
            } catch (const std::exception &other) {
                report = QByteArray("escaped: ") + other.what();
            }
            // The view goes on: it takes a text and paints it.
            view.setPlainText(QStringLiteral("SELECT 2"));
            report += "\n" + QByteArray::number(view.lineCount()) + " " +
                      QByteArray::number(inkIn(view.lineRect(0)) > 0);
        }
        (void)!::write(channel[1], report.constData(), size_t(report.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray report;
    char chunk[4096];
    for (ssize_t got; (got = ::read(channel[0], chunk, sizeof chunk)) > 0;)
        report.append(chunk, got);
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(QString::fromUtf8(report),
              QStringLiteral("Not enough memory to load file \"%1\" of %2.\n1 1")
                  .arg(QDir::toNativeSeparators(path), c.sizeText));
    // And in this process the view still holds what it had.
    EXPECT_EQ(view.line(0), QStringLiteral("SELECT 1"));
}

INSTANTIATE_TEST_SUITE_P(
    Allocations, LoadOutOfMemory,
    ::testing::Values(
        // The decoded text (512 MiB) does not fit.
        MemoryCase{"Text", 0, qint64(256) << 20, qint64(64) << 20,
                   QStringLiteral("268,435,456 bytes (256.0 MiB)")},
        // The text (128 MiB) fits, the index of its 64 Mi lines (256 MiB) does not.
        MemoryCase{"LineIndex", qint64(64) << 20, 0, qint64(200) << 20,
                   QStringLiteral("67,108,864 bytes (64.0 MiB)")}),
    [](const auto &info) { return std::string(info.param.name); });
#endif

} // namespace
