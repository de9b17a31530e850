/*
 * Installs the ignore handler for SIGXFSZ once per process through call_once, and only on Unix.
 */
#include "toolkit/filesizelimit.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <mutex>
#endif

namespace toolkit {

void ignoreFileSizeLimitSignal()
{
#ifdef Q_OS_UNIX
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
#endif
}

} // namespace toolkit
