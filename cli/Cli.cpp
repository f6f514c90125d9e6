#include "Cli.h"

#include "BDE_Data.h"
#include "Configuration.h"
#include "CreateDB.h"
#include "Dialogs.h"
#include "QuorvaneErrors.h"
#include "LabelMaintenance.h"
#include "RelationImporter.h"
#include "RelationInserter.h"
#include "RepositorySchema.h"
#include "SharedRoutinesCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

struct CommandInfo
{
    const char* name;
    const char* synopsis;
    const char* help;
    CommandSpec spec;
};

const QList<CommandInfo>& commands()
{
    static const QList<CommandInfo> list = {
        {"create", "create DIR", "Builds a new empty repository in DIR (created with its parents) from the\n"
                                  "creation script beside the program.",
         {}},
        {"info", "info DIR", "Prints the repository's version, its two library directories and the row\n"
                              "count of each table.",
         {}},
        {"import", "import DIR FILE...",
         "Imports relation files in the order given, as the content window does (errors\n"
         "files, derived files, duplicates), prints each summary message on its own line,\n"
         "then applies the labels to the repository.",
         {}},
        {"labels", "labels DIR apply | labels DIR (import|export) FILE (--types|--relations)",
         "apply: applies the label tables to the repository.\n"
         "import/export: reads or writes a label file of the type or relation labels, in\n"
         "CSV or SQL form by the file's extension (.csv or .sql).",
         {{}, {QStringLiteral("types"), QStringLiteral("relations")}}},
        {"impact",
         "impact DIR (--fwd|--bwd) --type CODE --name NAME [--depth N] [--max N]\n"
         "                    [--relations CODE,...] [--types CODE,...] [--xml FILE|-] [--csv FILE|-]",
         "Runs one impact analysis from the entity (type code, name). --xml writes the\n"
         "document, --csv the CSV file; '-' is standard output. Without --depth, 5; without\n"
         "--max, MaxImpactSize of the configuration. --relations/--types restrict the walk to\n"
         "those codes (none given: all).",
         {{QStringLiteral("type"), QStringLiteral("name"), QStringLiteral("depth"), QStringLiteral("max"),
           QStringLiteral("relations"), QStringLiteral("types"), QStringLiteral("xml"), QStringLiteral("csv")},
          {QStringLiteral("fwd"), QStringLiteral("bwd")}}},
        {"impact-many",
         "impact-many DIR --type CODE --name NAME --relation CODE --out DIR [--depth N] [--max N]\n"
         "                    [--relations CODE,...] [--types CODE,...]",
         "Runs the forward impact analysis for every target of one forward relation group\n"
         "of the entity and writes the files of each target into --out.",
         {{QStringLiteral("type"), QStringLiteral("name"), QStringLiteral("relation"), QStringLiteral("out"),
           QStringLiteral("depth"), QStringLiteral("max"), QStringLiteral("relations"), QStringLiteral("types")},
          {}}},
    };
    return list;
}

const CommandInfo* findCommand(const QString& name)
{
    for (const CommandInfo& c : commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

void print(std::FILE* f, const QString& text)
{
    std::fprintf(f, "%s", text.toUtf8().constData());
}

QString commandUsage(const CommandInfo& c)
{
    return QStringLiteral("usage: quorvane-cli %1\n\n%2\n").arg(QLatin1String(c.synopsis), QLatin1String(c.help));
}

void needPositional(const ParsedCommand& c, qsizetype min, qsizetype max)
{
    if (c.positional.size() < min)
        throw UsageError(QStringLiteral("missing argument"));
    if (max >= 0 && c.positional.size() > max)
        throw UsageError(QStringLiteral("unexpected argument '%1'").arg(c.positional.at(max)));
}

} // namespace

Cli::Cli() = default;
Cli::~Cli() = default;

QString Cli::ProgramUsage()
{
    QString text = QStringLiteral("usage: quorvane-cli COMMAND [ARGS]\n\n"
                                  "The repository of relations from scripts and pipelines.\n\n"
                                  "Commands:\n");
    for (const CommandInfo& c : commands())
        text += QStringLiteral("  quorvane-cli %1\n").arg(QString::fromLatin1(c.synopsis).replace(QLatin1String("\n"), QLatin1String("\n  ")));
    text += QStringLiteral("\n'quorvane-cli COMMAND --help' describes one command.\n"
                           "Exit status: 0 success, 1 the operation failed, 2 usage error.\n");
    return text;
}

int Cli::Run(const QStringList& args)
{
    if (args.isEmpty()) {
        print(stderr, ProgramUsage());
        return 2;
    }
    const QString name = args.first();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        print(stdout, ProgramUsage());
        return 0;
    }
    if (name == QLatin1String("--version")) {
        print(stdout, QStringLiteral("quorvane-cli %1\n").arg(VersionInfoValue(QStringLiteral("FileVersion"))));
        return 0;
    }
    const CommandInfo* command = findCommand(name);
    if (!command) {
        print(stderr, QStringLiteral("quorvane-cli: unknown command '%1'\n\n").arg(name) + ProgramUsage());
        return 2;
    }
    const QStringList rest = args.mid(1);
    if (rest.contains(QStringLiteral("--help")) || rest.contains(QStringLiteral("-h"))) {
        print(stdout, commandUsage(*command));
        return 0;
    }

    ParsedCommand parsed;
    try {
        parsed = ParseCommand(rest, command->spec);
        if (name == QLatin1String("create"))
            return create(parsed);
        if (name == QLatin1String("info"))
            return info(parsed);
        if (name == QLatin1String("import"))
            return import(parsed);
        if (name == QLatin1String("labels"))
            return labels(parsed);
        if (name == QLatin1String("impact"))
            return impact(parsed);
        return impactMany(parsed);
    } catch (const UsageError& e) {
        print(stderr, QStringLiteral("quorvane-cli %1: %2\n\n").arg(name, e.message()) + commandUsage(*command));
        return 2;
    } catch (const ESilentAbort&) {
        m_progress.HideProgress();
        return 1; // the message was shown already
    } catch (const EQuorvaneError& e) {
        m_progress.HideProgress();
        QString text = e.message();
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        print(stderr, text + QLatin1Char('\n'));
        return 1;
    }
}

void Cli::setUp()
{
    if (m_dm)
        return;
    // The command line never changes what the program remembers for its user (last
    // repository, last files): it keeps its per-user settings in a throw-away store.
    m_settingsDir = std::make_unique<QTemporaryDir>();
    SetSettingsFile(m_settingsDir->filePath(QStringLiteral("settings.ini")));
    SetSettingsSection(QStringLiteral("LocationInfo"));

    const QString program = QCoreApplication::applicationFilePath();
    Configuration::SetCurrent(Configuration::Load(Configuration::FileNameFor(program)));

    m_dm = std::make_unique<TDM_BDE>();
    m_dm->SetMessageSink(&m_messages);
    m_dm->ExeDir = WithTrailingSeparator(QCoreApplication::applicationDirPath());
}

void Cli::openRepository(const QString& dir)
{
    const QFileInfo fi(dir);
    if (!fi.exists())
        throw EQuorvaneError(QStringLiteral("Directory %1 does not exist").arg(dir));
    if (!fi.isDir())
        throw EQuorvaneError(QStringLiteral("%1 is not a directory").arg(dir));
    const QString path = fi.absoluteFilePath();
    if (!Engine::IsRepository(path))
        throw EQuorvaneError(QStringLiteral("%1 is not a repository: it holds no %2").arg(path, QLatin1String(Schema::DatabaseFileName)));
    setUp();
    m_dm->UseCommandLineDatabase = true;
    m_dm->CommandLineDatabaseDir = path;
    if (!m_dm->OpenRepository())
        throw ESilentAbort(); // its message was shown
    m_dm->ReloadLookups();
}

int Cli::create(const ParsedCommand& c)
{
    needPositional(c, 1, 1);
    setUp();
    const QString dir = QFileInfo(c.positional.first()).absoluteFilePath();
    if (Engine::IsRepository(dir))
        throw EQuorvaneError(QStringLiteral("%1 holds a repository already").arg(dir));
    CreateDB creator(*m_dm);
    creator.SetMessageSink(&m_messages);
    creator.SetProgressSink(&m_progress);
    creator.BuildRepository(QDir(dir).filePath(QLatin1String(Schema::DatabaseFileName)));
    m_progress.HideProgress();
    if (!Engine::IsRepository(dir))
        throw EQuorvaneError(QStringLiteral("No repository was created in %1").arg(dir));
    print(stdout, QStringLiteral("Created repository %1\n").arg(dir));
    return 0;
}

int Cli::info(const ParsedCommand& c)
{
    needPositional(c, 1, 1);
    openRepository(c.positional.first());
    Engine& db = m_dm->ParadoxDB();
    QString out;
    out += QStringLiteral("Repository: %1\n").arg(m_dm->DatabasePath());
    out += QStringLiteral("Version: %1\n").arg(m_dm->GetDatabaseVersion());
    out += QStringLiteral("Source library: %1\n").arg(m_dm->GetSourceLib());
    out += QStringLiteral("Comment library: %1\n").arg(m_dm->GetCommentLib());
    for (const char* table : {Schema::QuorvaneBaseDB, Schema::Types_LDB, Schema::Relations_LDB, Schema::Type_Code,
                              Schema::Relation_Code, Schema::DBVersion}) {
        const QString name = QLatin1String(table);
        const QVariant n = db.TableExists(name) ? db.SelectValue(QStringLiteral("select count(*) from %1").arg(name))
                                                : QVariant(QStringLiteral("missing"));
        out += QStringLiteral("%1: %2\n").arg(name, n.toString());
    }
    print(stdout, out);
    return 0;
}

int Cli::import(const ParsedCommand& c)
{
    needPositional(c, 2, -1);
    QStringList files;
    for (const QString& f : c.positional.mid(1)) {
        const QFileInfo fi(f);
        if (!fi.exists())
            throw EQuorvaneError(QStringLiteral("File %1 does not exist").arg(f));
        if (!fi.isFile())
            throw EQuorvaneError(QStringLiteral("%1 is not a file").arg(f));
        files << fi.absoluteFilePath();
    }
    openRepository(c.positional.first());
    RelationInserter inserter(*m_dm);
    inserter.SetMessageSink(&m_messages);
    inserter.LoadMaps();
    RelationImporter importer(*m_dm, inserter, m_messages, m_progress);
    const int queued = static_cast<int>(files.size());
    int status = 0;
    try {
        importer.ImportQueuedFiles(files);
    } catch (const ESilentAbort&) {
        status = 1; // a stop or a failure, reported already; what was stored stays
    }
    m_progress.HideProgress();
    m_messages.ShowInfo(QStringLiteral("Finished importing %1 records from %2 files").arg(importer.ImportedTotal).arg(queued));
    // As the main window does after an import: the labels go to the code tables.
    LabelMaintenance labels(*m_dm);
    labels.AddMissingLabels(&m_messages);
    labels.Apply();
    return status;
}

int Cli::labels(const ParsedCommand& c)
{
    needPositional(c, 2, 3);
    const QString action = c.positional.at(1);
    if (action == QLatin1String("apply")) {
        needPositional(c, 2, 2);
        if (c.has(QStringLiteral("types")) || c.has(QStringLiteral("relations")))
            throw UsageError(QStringLiteral("apply takes no --types or --relations"));
        openRepository(c.positional.first());
        LabelMaintenance labels(*m_dm);
        labels.AddMissingLabels(&m_messages);
        labels.Apply();
        m_messages.ShowInfo(QStringLiteral("Labels applied to %1").arg(m_dm->DatabasePath()));
        return 0;
    }
    if (action != QLatin1String("import") && action != QLatin1String("export"))
        throw UsageError(QStringLiteral("unknown labels action '%1' (apply, import or export)").arg(action));
    needPositional(c, 3, 3);
    const bool types = c.has(QStringLiteral("types"));
    if (types == c.has(QStringLiteral("relations")))
        throw UsageError(QStringLiteral("give one of --types and --relations"));
    const auto page = types ? LabelMaintenance::Page::Types : LabelMaintenance::Page::Relations;
    const QString file = QFileInfo(c.positional.at(2)).absoluteFilePath();
    if (action == QLatin1String("import") && !QFileInfo(file).isFile())
        throw EQuorvaneError(QStringLiteral("File %1 does not exist").arg(c.positional.at(2)));
    openRepository(c.positional.first());
    LabelMaintenance labels(*m_dm);
    if (action == QLatin1String("import")) {
        const auto result = labels.ImportLabelFile(file, page, m_messages);
        m_messages.ShowInfo(QStringLiteral("Imported %1 of %2 label lines from %3")
                                .arg(result.processed - result.failed)
                                .arg(result.processed)
                                .arg(file));
        return 0;
    }
    const auto form = file.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive) ? LabelMaintenance::FileForm::Sql
                                                                               : LabelMaintenance::FileForm::Csv;
    labels.ExportLabelFile(file, page, form);
    m_messages.ShowInfo(QStringLiteral("Exported %1 labels to %2").arg(types ? QStringLiteral("type") : QStringLiteral("relation"), file));
    return 0;
}
