#include "SharedRoutinesCommon.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help")) {
        std::printf("usage: quorvane-cli COMMAND [ARGS]\n");
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        std::printf("quorvane-cli %s\n", qPrintable(VersionInfoValue(QStringLiteral("FileVersion"))));
        return 0;
    }
    std::fprintf(stderr, "quorvane-cli: unknown command '%s'\n", qPrintable(args.first()));
    return 2;
}
