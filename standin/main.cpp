// sqlstandin: a stand-in SQL Server for tests and demos (TDS 7.4 on SQLite files).
#include "commandline.h"
#include "largebuffer.h"
#include "standinserver.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <pthread.h>

int main(int argc, char **argv)
{
    standin::keepMemoryForNextBatch();
    standin::ServerOptions options;
    try {
        options = standin::parseCommandLine(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sqlstandin: %s\n%s", e.what(), standin::usageText().c_str());
        return 2;
    }
    static std::mutex logMutex;
    options.log = [](const std::string &line) {
        std::lock_guard lock(logMutex);
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    };

    // Every thread blocks the stop signals; the main thread waits for them below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    standin::StandinServer server(options);
    try {
        server.start();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sqlstandin: %s\n", e.what());
        return 1;
    }
    std::printf("listening on %s:%u\n", server.host().c_str(), unsigned(server.port()));
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    options.log("stopped after " + std::to_string(server.connectionsAccepted()) + " connections");
    return 0;
}
