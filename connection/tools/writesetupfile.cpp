// write-setup-file: writes InitPrg.txt as the product's set-up program would, with the
// password scrambled, for the demo and for trying the program by hand.
//
//   write-setup-file <server> <integrated-flag> <login> <password> <output-file>

#include "connection/setupfile.h"
#include "toolkit/failure.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

void printError(const QString &text)
{
    std::fprintf(stderr, "write-setup-file: %s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: write-setup-file <server> <integrated-flag> <login> "
                             "<password> <output-file>\n"
                             "  an empty integrated-flag (\"\") asks for a SQL Server login\n");
        return 2;
    }

    QByteArray contents;
    try {
        contents = db::composeSetupFile(args[1], args[2], args[3], args[4]);
    } catch (const toolkit::Failure &failure) {
        printError(failure.message());
        return 1;
    }

    QSaveFile file(args[5]);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.commit()) {
        printError(QStringLiteral("cannot write %1: %2").arg(args[5], file.errorString()));
        return 1;
    }
    return 0;
}
