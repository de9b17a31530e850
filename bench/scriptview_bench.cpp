// Loads a generated 50 MB Windows Arabic script (about 600,000 lines with Persian comments
// and literals) and paints it once, offscreen, three ways: our script view, Qt's
// QPlainTextEdit::setPlainText, and the floor (reading and decoding the file, nothing
// else). Each way runs in a fresh child process, so that its peak memory is its own.
// Prints time and peak memory of each and the ratios.
//
//   scriptview_bench [megabytes]

#include "components/scriptview/scriptview.h"
#include "script/scriptfile.h"
#include "toolkit/backgroundwork.h"
#include "toolkit/codepage.h"
#include "toolkit/uifont.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The process's resident memory now and at its peak, in bytes (Linux: /proc).
struct Memory {
    qint64 now = 0;
    qint64 peak = 0;
};

Memory memory()
{
    Memory m;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const auto kib = [&line] {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        };
        if (line.startsWith("VmRSS:"))
            m.now = kib();
        else if (line.startsWith("VmHWM:"))
            m.peak = kib();
    }
    return m;
}

void writeScript(const QString &path, qint64 bytes)
{
    const QString comment = QStringLiteral("-- عمليات با موفقيت انجام شد: انتخاب نام بانك مربوطه");
    const QString literal = QStringLiteral("اين برنامه مي بايست در كنار فايل اجرايي زارو باشد");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray block;
    for (qint64 line = 0, written = 0; written < bytes; ++line) {
        QString text;
        if (line % 50 == 49)
            text = QStringLiteral("GO");
        else if (line % 5 == 0)
            text = comment + QStringLiteral(" ") + QString::number(line);
        else
            text = QStringLiteral("INSERT INTO Sanad (ID, Sharh, Mablagh) VALUES (%1, N'%2', %3);")
                       .arg(line)
                       .arg(literal.left(int(10 + line % 40)))
                       .arg(line * 7 % 100000);
        block += toolkit::toCp1256(text) + "\r\n";
        if (block.size() > (1 << 20) || written + block.size() >= bytes) {
            written += block.size();
            file.write(block);
            block.clear();
        }
    }
}

// One way of loading, in this process; prints "milliseconds peak baseline".
int runVariant(const QString &variant, const QString &path)
{
    QWidget window;
    window.setFont(toolkit::uiFont());
    window.resize(410, 176);
    ScriptView *ours = nullptr;
    QPlainTextEdit *stock = nullptr;
    if (variant == QLatin1String("ours"))
        ours = new ScriptView(&window);
    else if (variant == QLatin1String("stock"))
        stock = new QPlainTextEdit(&window);
    QWidget *view = ours ? static_cast<QWidget *>(ours) : stock;
    if (view)
        view->resize(410, 176);
    if (stock)
        stock->setLineWrapMode(QPlainTextEdit::NoWrap);
    window.show();
    QApplication::processEvents();
    const qint64 baseline = memory().now;

    QElapsedTimer clock;
    clock.start();
    qsizetype lines = 0;
    if (ours) {
        ours->setScript(toolkit::runWhileRepainting([path] { return scriptfile::load(path); }));
        lines = ours->lineCount();
        ours->viewport()->grab();
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QString text = toolkit::fromCp1256(file.readAll());
        lines = text.count(QLatin1Char('\n'));
        if (stock) {
            stock->setPlainText(text);
            stock->viewport()->grab();
        }
    }
    const qint64 ms = clock.elapsed();
    qint64 settled = -1;
    if (ours) {
        QElapsedTimer scan;
        scan.start();
        while (!ours->contentWidthSettled())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settled = ms + scan.elapsed();
    }
    std::printf("%lld %lld %lld %lld %lld\n", qint64(ms), memory().peak, baseline, qint64(lines),
                settled);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--variant"))
        return runVariant(args.at(2), args.at(3));

    const qint64 megabytes = args.size() > 1 ? args.at(1).toLongLong() : 50;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("script.sql"));
    writeScript(path, megabytes * 1000 * 1000);
    const double fileMb = double(QFile(path).size()) / 1e6;
    std::printf("script: %.1f MB, Windows Arabic code page\n", fileMb);

    struct Result {
        double seconds = 0, peakMb = 0, grownMb = 0, settledSeconds = -1;
        qint64 lines = 0;
    };
    const auto run = [&](const char *variant) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--variant"), QLatin1String(variant), path});
        child.waitForFinished(-1);
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        Result r;
        if (f.size() == 5) {
            r.seconds = f[0].toDouble() / 1000;
            r.peakMb = f[1].toDouble() / 1e6;
            r.grownMb = (f[1].toDouble() - f[2].toDouble()) / 1e6;
            r.lines = f[3].toLongLong();
            r.settledSeconds = f[4].toDouble() / 1000;
        }
        std::printf(
            "%-6s %8.3f s  peak %7.1f MB (%4.1fx file)  grown %7.1f MB (%4.1fx)  %lld lines\n",
            variant, r.seconds, r.peakMb, r.peakMb / fileMb, r.grownMb, r.grownMb / fileMb,
            r.lines);
        return r;
    };
    const Result floor = run("floor");
    const Result ours = run("ours");
    const Result stock = run("stock");
    std::printf("ours: load to first paint %.2fx the floor (target <= 1.5x, <= 0.5 s); "
                "peak memory %.2fx the file (target <= 3x)\n",
                ours.seconds / floor.seconds, ours.peakMb / fileMb);
    std::printf("ours: widest line settled %.3f s after the start of the load (in the "
                "background, after the first paint)\n",
                ours.settledSeconds);
    std::printf("stock QPlainTextEdit: %.2fx our time, %.2fx our peak memory\n",
                stock.seconds / ours.seconds, stock.peakMb / ours.peakMb);
    return 0;
}
