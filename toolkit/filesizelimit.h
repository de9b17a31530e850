#pragma once

namespace toolkit {

// A write past the process's file-size limit (`ulimit -f`) kills the process with SIGXFSZ
// on POSIX systems. Once this has run, such a write fails like any other (EFBIG) and the
// writer reports it. It stays in force for the rest of the program; calling it again does
// nothing. Windows has no such signal: there it does nothing.
void ignoreFileSizeLimitSignal();

} // namespace toolkit
