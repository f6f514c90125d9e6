#include "base/Dialogs.h"
#include "cli/Cli.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-cli"));
    // Message boxes of the core become lines on standard error and take their default answer.
    NonInteractiveDialogs dialogs;
    DialogsScope scope(&dialogs);
    Cli cli;
    return cli.Run(QCoreApplication::arguments().mid(1));
}
