#include "run/scriptrun.h"

#include "connection/blanktext.h"
#include "run/runwork.h"
#include "toolkit/failure.h"

#include <QThread>

#include <exception>

namespace run {

RunSettings settingsFromFile()
{
    RunSettings settings;
    settings.commandTimeout = db::configuredCommandTimeout();
    settings.driver = db::configuredDriverSettings();
    settings.fallback = db::readFallbackLogin();
    settings.allOrNothing = db::configuredAllOrNothing();
    return settings;
}

bool isBlankScript(const ScriptText &script)
{
    // Line breaks are such characters too: the script is blank when every line is.
    QString buffer;
    for (qsizetype i = 0; i < script.lineCount(); ++i) {
        if (!db::holdsOnlyBlanks(script.line(i, buffer)))
            return false;
    }
    return true;
}

ScriptRun::ScriptRun(RunInput input, QObject *parent)
    : QObject(parent), m_work(std::make_shared<RunWork>(std::move(input)))
{
    qRegisterMetaType<run::RunResult>();
    m_work->setOwner(this);
}

ScriptRun::~ScriptRun()
{
    m_work->setOwner(nullptr);
}

void ScriptRun::start()
{
    if (!m_work->claim())
        return;
    QThread *worker = QThread::create([work = m_work] {
        try {
            work->run();
        } catch (const std::exception &e) {
            // Nothing may escape a thread; the caller still hears how the run ended.
            RunResult result;
            result.kind = RunResult::Kind::Failed;
            result.message = QString::fromLocal8Bit(e.what());
            work->tellFinished(result);
        }
    });
    // Not this object's child: a run still working outlives it.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

std::function<RunResult()> ScriptRun::work()
{
    if (!m_work->claim())
        throw toolkit::Failure(QStringLiteral("This script run has been started already."));
    return [work = m_work] { return work->run(); };
}

void ScriptRun::stop()
{
    m_work->requestStop();
}

bool ScriptRun::stopRequested() const
{
    return m_work->stopRequested();
}

bool ScriptRun::awaitsServer() const
{
    return m_work->phase() == RunWork::Phase::WithServer;
}

bool ScriptRun::hasServersAnswer() const
{
    return m_work->phase() == RunWork::Phase::Answered;
}

} // namespace run
