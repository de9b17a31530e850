#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

namespace toolkit {

// For a command-line mode of the window program. On Windows the program is built as a
// window program, which starts without a console: its output must be led to the console of
// the command prompt that started it. Elsewhere these are plain standard streams.

// The program's arguments as the user typed them, any script's letters intact (on Windows
// from the wide command line, not from the 8-bit code page's argv).
QStringList commandLineArguments(int argc, char **argv);

// Leads standard output and standard error to the console of the process that started the
// program, where they lead nowhere yet. A redirection to a file or pipe stays as it is.
void attachToParentConsole();

// Writes text to `stream` (stdout or stderr): as UTF-8 to a file or pipe, as characters to
// a Windows console (whose code page may lack them). Flushes.
void printText(std::FILE *stream, const QString &text);

// Whether `stream` (stdout or stderr) writes to a terminal (a console on Windows), where a
// line may be overwritten to show progress; false for a file or a pipe.
bool isTerminal(std::FILE *stream);

} // namespace toolkit
