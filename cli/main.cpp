#include "base/Dialogs.h"
#include "base/HiddenPasswords.h"
#include "base/OwnedTempFiles.h"
#include "cli/Cli.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-cli"));
    // The arguments as given, before a URL's password is overwritten where the process list
    // shows it.
    const QStringList arguments = QCoreApplication::arguments();
    HidePasswordsInArgv(argc, argv);
    // What killed runs of either program left in the temporary directory.
    RemoveStaleTempFiles();
    // Message boxes of the core become lines on standard error and take their default answer.
    NonInteractiveDialogs dialogs;
    DialogsScope scope(&dialogs);
    Cli cli;
    return cli.Run(arguments.mid(1));
}
