// Start-up time: from launching the program to its main window being mapped on the X
// server, against a bare Qt window of the same size (this program started with
// --bare-window), each the median of 15 launches, and their ratio. The two take turns, after
// one launch of each that is not counted (it brings their files into the page cache), so
// that a busy spell of the machine falls on both; the spread (fastest, quartiles, slowest)
// of each is printed too. The program starts against the stand-in server on loopback, from
// a folder of its own holding its set-up file.
//
//     xvfb-run -a -s "-screen 0 1280x800x24" build/bench/startup_bench
//
// It watches the X server itself (the root window's map notifications), so it needs no
// window manager; with one, the frame a manager adds is mapped instead and not counted.

#include "connection/setupfile.h"
#include "tests/support/standinprocess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kLaunches = 15;
constexpr int kWidth = 425;
constexpr int kHeight = 278;

int bareWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(kWidth, kHeight);
    window.show();
    return app.exec();
}

// Listens on the X server for windows being mapped.
class MapWatch {
public:
    MapWatch()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) {
            std::fprintf(stderr, "startup_bench: no X display (run it under xvfb-run)\n");
            std::exit(2);
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~MapWatch() { xcb_disconnect(m_connection); }

    // Blocks until a top-level window of the given size is mapped.
    void waitForWindowOfSize(int width, int height)
    {
        for (;;) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
                xcb_wait_for_event(m_connection), &std::free);
            if (!event) {
                std::fprintf(stderr, "startup_bench: the X connection broke\n");
                std::exit(2);
            }
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event.get());
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, map->window),
                                       nullptr),
                &std::free);
            if (geometry && geometry->width == width && geometry->height == height)
                return;
        }
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
};

// Seconds from launch to the window mapped, then the process ended.
double launchUntilMapped(MapWatch &watch, const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        std::fprintf(stderr, "startup_bench: cannot start %s\n", qPrintable(program));
        std::exit(2);
    }
    watch.waitForWindowOfSize(kWidth, kHeight);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    process.kill();
    process.waitForFinished();
    return seconds;
}

// The value below which `share` of the values lie (nearest rank), from sorted values.
double quantile(const std::vector<double> &sorted, double share)
{
    const auto index = size_t(share * double(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

// Prints the median and the spread of the launches; returns the median.
double report(const char *what, std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    const double median = quantile(seconds, 0.5);
    std::printf("%s, median of %zu: %.3f s (fastest %.3f, quartiles %.3f-%.3f, slowest %.3f)\n",
                what, seconds.size(), median, seconds.front(), quantile(seconds, 0.25),
                quantile(seconds, 0.75), seconds.back());
    return median;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--bare-window") == 0)
        return bareWindow(argc, argv);
    QCoreApplication app(argc, argv);

    StandinProcess server;
    server.addLogin(QStringLiteral("zarvo"), QStringLiteral("bench-pw"),
                    QStringLiteral("ZarvoMain"));
    server.createDatabase(QStringLiteral("ZarvoMain"),
                          QStringLiteral("CREATE TABLE Alias_Zarvo(AliasID INTEGER, DatabaseDesc "
                                         "TEXT, DatabaseNames TEXT);"
                                         "INSERT INTO Alias_Zarvo VALUES(1, 'One', 'C1');"
                                         "INSERT INTO Alias_Zarvo VALUES(2, 'Two', 'C2');"));
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "startup_bench: %s\n", qPrintable(error));
        return 2;
    }

    // The program looks for its files beside itself: a folder of its own, with a copy.
    QTemporaryDir folder;
    const QString program = QDir(folder.path()).filePath(QStringLiteral("script-runner"));
    QFile::copy(QStringLiteral(SCRIPT_RUNNER), program);
    QFile setup(QDir(folder.path()).filePath(QStringLiteral("InitPrg.txt")));
    setup.open(QIODevice::WriteOnly);
    setup.write(
        db::composeSetupFile(server.host() + QLatin1Char(',') + QString::number(server.port()),
                             QString(), QStringLiteral("zarvo"), QStringLiteral("bench-pw")));
    setup.close();
    QFile defaultAlias(QDir(folder.path()).filePath(QStringLiteral("DefAlias.dat")));
    defaultAlias.open(QIODevice::WriteOnly);
    defaultAlias.write("2\r\n");
    defaultAlias.close();

    MapWatch watch;
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList bareArguments{QStringLiteral("--bare-window")};
    launchUntilMapped(watch, program, {}); // not counted
    launchUntilMapped(watch, self, bareArguments);
    std::vector<double> ours;
    std::vector<double> bare;
    for (int i = 0; i < kLaunches; ++i) {
        ours.push_back(launchUntilMapped(watch, program, {}));
        bare.push_back(launchUntilMapped(watch, self, bareArguments));
    }
    const double oursMedian = report("start-up to the main window mapped", ours);
    const QByteArray bareTitle =
        QStringLiteral("a bare Qt window of %1x%2").arg(kWidth).arg(kHeight).toLatin1();
    const double bareMedian = report(bareTitle.constData(), bare);
    std::printf("ratio: %.2f (target: 2 or less)\n", oursMedian / bareMedian);
    return 0;
}
