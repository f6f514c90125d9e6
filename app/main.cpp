#include "app/CompareCommands.h"
#include "app/ExportCommands.h"
#include "app/ImpactCommands.h"
#include "app/ImportCommands.h"
#include "app/NewRelationCommands.h"
#include "app/QuorvaneMain.h"
#include "app/RuleCommands.h"
#include "app/TreeCommands.h"
#include "app/TreePrintCommands.h"
#include "app/ViewerCommands.h"
#include "base/HiddenPasswords.h"
#include "base/OwnedTempFiles.h"
#include "base/Settings.h"
#include "base/StartupOptions.h"
#include "export/ui/ExportNode.h"
#include "impact/ui/ImpactAnalysis.h"
#include "import/ui/Dataimporter.h"
#include "import/ui/MaintainLabels.h"
#include "store/BDE_Data.h"
#include "tree/ui/CheckRules.h"
#include "tree/ui/CompareRepository.h"
#include "tree/ui/LimitSelection.h"
#include "tree/ui/NewRelation.h"
#include "tree/ui/RootSelect.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/HintDuration.h"
#include "widgets/Progress.h"
#include "widgets/QtDialogs.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    // Before anything else: no display is needed, and nothing is read or made.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (StartupOptions::AsksForHelp(args)) {
        std::fputs(StartupOptions::HelpText().toLocal8Bit().constData(), stdout);
        return 0;
    }

    QuorvaneApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane - Repository of system objects"));
    SetSettingsSection(QStringLiteral("LocationInfo"));
    // The arguments as given, before a URL's password is overwritten where the process list
    // shows it.
    const QStringList arguments = QApplication::arguments();
    HidePasswordsInArgv(argc, argv);
    // What killed runs of either program left in the temporary directory.
    RemoveStaleTempFiles();

    QtDialogs dialogs;
    DialogsScope dialogsScope(&dialogs);

    THintDuration hints(10000);
    app.installEventFilter(&hints);

    // Made once, in this order, and kept until the program ends. The repository creation
    // is made by the main window when first needed.
    TDM_BDE dm;
    TfrmQuorvaneMain main(dm, QApplication::applicationFilePath(), arguments.mid(1));
    TfrmProgress progress(&main);
    main.SetProgressSink(&progress);
    TfrmDataimporter content(dm, progress, &main);
    TfrmMaintainLabels labels(dm, &main);
    TImportCommands importCommands(main, content, labels);
    TfrmRootSelect rootSelect(dm, main.View(), &main);
    TfrmLimitSelection limitSelection(dm, &main);
    TTreeCommands treeCommands(main, rootSelect, limitSelection, content, labels);
    TfrmImpactAnalysis impact(dm, progress, &main);
    TImpactCommands impactCommands(main, impact, limitSelection);
    TfrmNewRelation newRelation(dm, main.View(), &main);
    TNewRelationCommands newRelationCommands(main, newRelation, rootSelect, labels);
    TTreePrintCommands treePrintCommands(main, progress, &progress);
    TViewerCommands viewerCommands(main);
    TfrmExportNode exportNode(dm, progress, &main);
    TExportCommands exportCommands(main, exportNode);
    TfrmCheckRules checkRules(dm, progress, &main);
    TRuleCommands ruleCommands(main, checkRules);
    TfrmCompareRepository compareRepository(dm, &main);
    TCompareCommands compareCommands(main, compareRepository);

    QApplication::processEvents();
    main.show(); // runs the show processing
    return app.exec();
}
