#pragma once

#include "toolkit/programfolder.h"

#include <QString>

// Points the program at `folder` for as long as it lives: the real folder comes back at
// the end of the scope, also when an assertion leaves the test body early.
class ProgramFolderOverride {
public:
    explicit ProgramFolderOverride(const QString &folder)
    {
        toolkit::setProgramFolderForTesting(folder);
    }
    ~ProgramFolderOverride() { toolkit::setProgramFolderForTesting(QString()); }
    ProgramFolderOverride(const ProgramFolderOverride &) = delete;
    ProgramFolderOverride &operator=(const ProgramFolderOverride &) = delete;
};
