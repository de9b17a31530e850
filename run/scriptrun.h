#pragma once

#include "connection/connectionparams.h"
#include "connection/fallbacklogin.h"
#include "connection/servicesettings.h"
#include "run/runresult.h"
#include "script/scripttext.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace run {

// The settings a run works with.
struct RunSettings {
    // Seconds the batch may run before the server is told to stop it; 0 waits for good.
    int commandTimeout = db::kDefaultCommandTimeout;
    // The ODBC driver and how the link to the server is protected.
    db::DriverSettings driver;
    // The administrator login tried when the set-up file's login is refused.
    db::FallbackLogin fallback;
    // The batch inside one transaction of the program's, committed only when it succeeded
    // (see run/allornothing.h).
    bool allOrNothing = false;
};

// The settings of Options/ScriptRunner.ini under the program's folder. Throws DbError naming
// a setting whose value is refused (see db::configuredDriverSettings).
RunSettings settingsFromFile();

// The company a script runs for, as the company list gave it.
struct RunCompany {
    QString aliasId;
    QString databaseDesc; // the name people know the company by
    // The database the script runs in; empty: the login's default database.
    QString databaseNames;
    // Why the company list could not name the database (a table that is closed or has no
    // DatabaseNames field); the run then fails with this text once a login is found,
    // before anything is sent. Empty when it could.
    QString databaseNamesFailure;
};

// What one run needs: the script as it was loaded, where it goes, and how.
struct RunInput {
    ScriptText script;
    db::ConnectionParams connection; // the set-up file's server and login
    RunCompany company;
    // None: the settings file's, read as the run starts (a value it refuses fails the run).
    std::optional<RunSettings> settings;
};

// Whether `script` holds nothing but characters of codes 0 to 32: such a script is no run.
// Stops at the first line that holds more.
bool isBlankScript(const ScriptText &script);

class RunWork;

// One run of a script against one company's database, without a window: the batch built
// from the script (the separator lines dropped), a login found, the batch sent once, the
// server's messages mapped to the file's lines, the run journal written before the batch
// leaves and at the end. Gives one RunResult.
//
// The work runs on a thread of its own, holds its own copies of what it uses and touches no
// object of its caller; it may outlive this object when the program quits during a run.
// Progress and the result are signalled on this object's thread.
//
//     auto *scriptRun = new run::ScriptRun(input, this);
//     connect(scriptRun, &run::ScriptRun::finished, this, &Caller::report);
//     scriptRun->start();
//     ... scriptRun->stop(); // from any thread, at any time
class ScriptRun : public QObject {
    Q_OBJECT
public:
    explicit ScriptRun(RunInput input, QObject *parent = nullptr);
    // A run still working goes on to its end (and its journal record) without this object.
    ~ScriptRun() override;

    // Runs on a thread of its own; finished() follows. Once: a run is one run.
    void start();

    // The same work as one call, for a caller that waits for it on a worker of its own (the
    // main window's busy wait). The call holds what it uses and returns the result;
    // finished() is signalled too. Either start() or this, once.
    std::function<RunResult()> work();

    // Asks the run to stop: before the batch is sent nothing is sent; while the server runs
    // it, the server is asked to stop (a TDS attention) and the connection is closed once it
    // has said so, or cut when it does not within the connection time-out. Safe from any
    // thread; returns at once. A stop after the batch has ended changes nothing.
    void stop();
    bool stopRequested() const;

    // Whether the batch is with the server now, its answer not in yet; and whether the
    // server has answered it (a stop then changes nothing). Safe from any thread.
    bool awaitsServer() const;
    bool hasServersAnswer() const;

Q_SIGNALS:
    // Looking for a login that opens the server.
    void connecting();
    // The batch is on its way to the server; its run record is written.
    void sending();
    void finished(const run::RunResult &result);

private:
    std::shared_ptr<RunWork> m_work;
};

} // namespace run
