#pragma once

#include "app/QuorvaneMain.h"
#include "base/ProgressSink.h"
#include "base/Settings.h"
#include "import/ui/Dataimporter.h"
#include "import/ui/MaintainLabels.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <memory>

// The program's first windows as main() makes them (data module, main window, content and
// label windows), on an empty repository made beforehand, with the dialogs scripted. A test
// adds the command classes it tries and shows the main window.
struct ProgramWindows
{
    TestEnv env;
    ScriptedDialogs dialogs;
    DialogsScope scope{&dialogs};
    QString repo;
    std::unique_ptr<TDM_BDE> dm;
    std::unique_ptr<TfrmQuorvaneMain> main;
    NullProgressSink progress;
    std::unique_ptr<TfrmDataimporter> content;
    std::unique_ptr<TfrmMaintainLabels> labels;

    ProgramWindows()
    {
        QDir().mkpath(env.path("bin"));
        QFile::copy(TestEnv::buildDir() + "/Quorvane.scr", env.path("bin/Quorvane.scr"));
        repo = QDir::toNativeSeparators(env.path("repo"));
        env.writeFile("bin/Quorvane.INI", "PDOXUSRLocation=*\r\nDefaultDatabase=" + repo + "\r\n");
        {
            TDM_BDE maker;
            maker.ExeDir = env.path("bin") + "/";
            CreateDB(maker).BuildRepository(repo + "/QuorvaneBaseDB.DB");
            maker.CloseAll();
        }
        WriteSetting(Setting::DBPath, repo);
        dm = std::make_unique<TDM_BDE>();
        main = std::make_unique<TfrmQuorvaneMain>(*dm, env.path("bin/quorvane"), QStringList{});
        main->SetProgressSink(&progress);
        content = std::make_unique<TfrmDataimporter>(*dm, progress, main.get());
        labels = std::make_unique<TfrmMaintainLabels>(*dm, main.get());
    }

    // Another program (quorvane-cli as built, with a home of its own) adds the relation
    // "PROG source CALL PROG EXT9" to the repository: its exit code and error output.
    QString otherProgramAdds(const QString& source) const
    {
        QProcess other;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", env.path("otherhome"));
        environment.insert("XDG_CONFIG_HOME", env.path("otherhome/.config"));
        other.setProcessEnvironment(environment);
        other.start(TestEnv::buildDir() + "/quorvane-cli",
                    {"add", repo, "--source-type", "PROG", "--source", source, "--relation", "CALL",
                     "--target-type", "PROG", "--target", "EXT9"});
        if (!other.waitForFinished(60000))
            return QStringLiteral("not finished");
        return QString::number(other.exitCode()) + QString::fromUtf8(other.readAllStandardError()).trimmed();
    }
};
