#include "components/scriptview/scriptfile.h"

#include "toolkit/failure.h"
#include "toolkit/textfile.h"

#include <QDir>

#include <new>

namespace scriptfile {

ScriptText load(const QString &path, qint64 maxBytes)
{
    QString text = toolkit::readTextFile(path, maxBytes);
    try {
        return ScriptText::fromText(std::move(text));
    } catch (const std::bad_alloc &) {
        throw toolkit::Failure(QStringLiteral("Not enough memory to load file \"%1\".")
                                   .arg(QDir::toNativeSeparators(path)));
    }
}

} // namespace scriptfile
