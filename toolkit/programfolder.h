#pragma once

#include <QString>

namespace toolkit {

// Files are located from the executable's own folder, never from the working folder.
// Tests may point the program at another folder; nothing else changes it.

// The executable's folder in native form with a trailing separator ("/opt/zarvo/").
QString programFolderWithSeparator();

// The same folder without its trailing separator; the root keeps its separator.
QString programFolderWithoutSeparator();

// A file in the program's folder, written with the platform's separator.
QString programFile(const QString &relativePath);

// For tests: use `folder` as the program's folder (empty restores the real one).
void setProgramFolderForTesting(const QString &folder);

} // namespace toolkit
