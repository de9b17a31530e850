#pragma once

#include <QFile>
#include <QString>

namespace toolkit {

// Opens `path` for reading only when it is a regular file. A pipe, a device or a folder is
// refused without waiting for a writer, as opening a pipe for reading would.
// False, with the reason in *error, when the file cannot be opened or is not regular.
bool openRegularFile(QFile &file, const QString &path, QString *error);

} // namespace toolkit
