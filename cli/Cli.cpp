/*
 * Runs one command of the command line from its arguments to the exit status. A static table holds
 * the usage text and accepted options of each command; Run looks the name up, parses the remaining
 * arguments against that entry and calls the matching member function. Commands check their
 * arguments first, then reach the data module m_dm through openRepository or setUp, which creates
 * it once and points the settings at a temporary store. Failures travel as exceptions to Run,
 * which turns them into text on standard error and a status: 2 for a usage error, 1 for a failed
 * operation.
 */
#include "cli/Cli.h"

#include "base/Configuration.h"
#include "base/Dialogs.h"
#include "base/OwnedTempFiles.h"
#include "base/Paths.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "base/VersionRecord.h"
#include "import/core/LabelMaintenance.h"
#include "import/core/RelationAdder.h"
#include "import/core/RelationImporter.h"
#include "import/core/RelationInserter.h"
#include "store/BDE_Data.h"
#include "store/ConnectionUrl.h"
#include "store/CreateDB.h"
#include "store/RepositorySchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>
#include <cstdio>

namespace {

// One row of the command table. The same row serves three readers: findCommand matches the name,
// the usage texts print synopsis and help, and ParseCommand receives the options, so a new option
// has to be entered both in the options and in the text.
struct CommandInfo
{
    // Compared as a whole and case-sensitively with the first argument, so it must equal the word
    // that the dispatch in Run tests for.
    const char* name;
    // May span several lines. ProgramUsage indents the continuation lines by two more spaces,
    // while commandUsage prints them as they stand.
    const char* synopsis;
    const char* help;
    // Two lists of option names without their leading dashes: first the options that take a value,
    // then the plain flags. For impact, "depth" stands in the first list because a number follows
    // it, and "fwd" in the second because it stands alone. Commands look the options up by these
    // same spellings.
    CommandOptions options;
};

// The table is a function-local static, built at the first call and kept until the program ends,
// so the pointers findCommand hands out stay valid for the whole run. The order of the rows is the
// order in which ProgramUsage lists the commands. A new row also needs its own branch in the
// dispatch of Run, where a name without one ends up in impactMany.
const QList<CommandInfo>& commands()
{
    static const QList<CommandInfo> list = {
        {"create",
         "create DIR",
         "Builds a new empty repository in DIR (created with its parents) from the\n"
         "creation script beside the program.",
         {}},
        {"info",
         "info DIR",
         "Prints the repository's version, its two library directories and the row\n"
         "count of each table.",
         {}},
        {"upgrade",
         "upgrade DIR",
         "Widens the name and description columns of a repository made before names were\n"
         "kept whole (60 characters) to those of a new one (names 1000, descriptions 250),\n"
         "in place, its rows and their keys kept, and prints each column widened. Until then\n"
         "such a repository keeps cutting names at its columns. A repository whose columns\n"
         "are as wide already is left alone.",
         {}},
        {"repair",
         "repair DIR",
         "Rebuilds the six indexes of the relation table and the engine's statistics, as\n"
         "\"Repair a broken DB (Recreate index set)\" of the program does: what an import\n"
         "that was interrupted leaves missing ('info' tells). Refused while an import has\n"
         "the indexes down. An index that cannot be made again is a failure. A repository\n"
         "made before names were kept whole gets the columns of a new one first, as\n"
         "'upgrade' gives them.",
         {}},
        {"import",
         "import DIR FILE... [--replace-sources]",
         "Imports relation files in the order given, as the content window does (errors\n"
         "files, derived files, duplicates), prints each summary message on its own line,\n"
         "then applies the labels to the repository. A name longer than its column (1000\n"
         "characters; 60 in a repository made before and not upgraded) is stored cut and\n"
         "listed in the errors file; after the file's summary the line 'N names cut to their\n"
         "column width, listed in ERRORSFILE' counts them.\n"
         "--replace-sources: after the last file, the stored relations of every source\n"
         "entity (type and name) the files hold that the files no longer hold are removed,\n"
         "in the import's last transaction, and written to FILE.removed.txt beside the\n"
         "first file holding their source: 'N relations removed, listed in FILE'. A stop or\n"
         "a failure removes nothing; a re-run completes it.",
         {{}, {"replace-sources"}}},
        {"labels",
         "labels DIR apply | labels DIR (import|export) FILE (--types|--relations)",
         "apply: applies the label tables to the repository.\n"
         "import/export: reads or writes a label file of the type or relation labels, in\n"
         "CSV or SQL form by the file's extension (.csv or .sql).",
         {{}, {QStringLiteral("types"), QStringLiteral("relations")}}},
        {"impact",
         "impact DIR (--fwd|--bwd) --type CODE --name NAME [--depth N] [--max N]\n"
         "                    [--relations CODE,...] [--types CODE,...] [--walk complete|depth-first]\n"
         "                    [--xml FILE|-] [--csv FILE|-] [--dot FILE|-] [--svg FILE|-]",
         "Runs one impact analysis from the entity (type code, name). --xml writes the\n"
         "document, --csv the CSV file; '-' is standard output. --dot writes the result as a\n"
         "Graphviz graph (one node per entity, one edge per relation walked, references to\n"
         "entities met before dashed), --svg that graph laid out and drawn; a graph of more\n"
         "than 2000 entities shows the levels nearest the start. Without --depth, 5; without\n"
         "--max, MaxImpactSize of the configuration. --relations/--types restrict the walk to\n"
         "those codes or short names (none given: all); --type may be a code or a short name.\n"
         "When the walk reaches the limit, the results gathered so far are written and the\n"
         "exit status is 1.\n"
         "--walk complete (the default) walks level by level: every entity within --depth is\n"
         "listed, at its shortest distance (Distance: the fewest relations from the start),\n"
         "and the document holds every relation walked, a reference where it reaches an entity\n"
         "met before. --walk depth-first is the walk of earlier versions, output byte for byte\n"
         "as before: Distance is the length of the branch that met the entity first, and an\n"
         "entity first met deep in one branch is not walked again from a nearer one, so some\n"
         "entities within the depth can be missing. A reference's Distance is, in both walks,\n"
         "one more than that of the entity it stands under.",
         {{QStringLiteral("type"), QStringLiteral("name"), QStringLiteral("depth"), QStringLiteral("max"),
           QStringLiteral("relations"), QStringLiteral("types"), QStringLiteral("walk"),
           QStringLiteral("xml"), QStringLiteral("csv"), QStringLiteral("dot"), QStringLiteral("svg")},
          {QStringLiteral("fwd"), QStringLiteral("bwd")}}},
        {"impact-many",
         "impact-many DIR --type CODE --name NAME --relation CODE --out DIR [--depth N] [--max N]\n"
         "                    [--relations CODE,...] [--types CODE,...] [--walk complete|depth-first]",
         "Runs the forward impact analysis for every target of one forward relation group\n"
         "of the entity and writes the files of each target into --out. --walk as for impact.",
         {{QStringLiteral("type"), QStringLiteral("name"), QStringLiteral("relation"), QStringLiteral("out"),
           QStringLiteral("depth"), QStringLiteral("max"), QStringLiteral("relations"),
           QStringLiteral("types"), QStringLiteral("walk")},
          {}}},
        {"tree",
         "tree DIR (--fwd|--bwd) --type CODE --name NAME [--depth N]\n"
         "                    [--view analyst|developer|tester|all] [--out FILE|-]",
         "Builds the relation tree of the entity as \"Add all related\" builds a root (every\n"
         "relation, every target within the view), then opens it level by level, --depth\n"
         "entity levels deep (default 3): every entity under a group of the chosen direction\n"
         "is opened as a click opens it (one whose caption stands on an opened node at the\n"
         "same or a shallower level stays closed), then its groups of that direction, each\n"
         "with all its rows. The root is never opened, only its groups. With --bwd the\n"
         "root's forward groups keep the rows they were built with and are not followed.\n"
         "--view restricts the tree to a layer (default all: the combined view); --type may\n"
         "be a code or a short name. Writes the saved tree file (per node its level in tab\n"
         "characters, its caption, CR LF) to --out; without it, or with '-', to standard\n"
         "output. An entity that is the source of no relation within the view is a failure.",
         {{QStringLiteral("type"), QStringLiteral("name"), QStringLiteral("depth"), QStringLiteral("view"),
           QStringLiteral("out")},
          {QStringLiteral("fwd"), QStringLiteral("bwd")}}},
        {"add",
         "add DIR --source-type T --source NAME --relation R --target-type T --target NAME\n"
         "                    [--descr TEXT]",
         "Adds one relation as a line of a relation file gives it: T and R are type and\n"
         "relation words (short names), NAME the entity names, TEXT the target description.\n"
         "A word the repository does not know yet gets the next code, as an import gives\n"
         "it, and the labels are applied afterwards. Prints 'Relation inserted\n"
         "successfully!'; a relation the repository holds already is refused with\n"
         "'Relation already exists!' and exit status 1.",
         {{QStringLiteral("source-type"), QStringLiteral("source"), QStringLiteral("relation"),
           QStringLiteral("target-type"), QStringLiteral("target"), QStringLiteral("descr")},
          {}}},
        {"path",
         "path DIR --from-type T --from NAME --to-type T --to NAME [--max-depth N]\n"
         "                    [--relations R,...] [--types T,...] [--all] [--csv FILE|-]",
         "Finds the shortest chains of forward relations from one entity to another, at\n"
         "most --max-depth relations long (default 10). --relations restricts the relation\n"
         "kinds followed, --types the types of every entity along a chain, both ends\n"
         "included; types and relations may be codes or short names. Without --all the\n"
         "first chain is written, with it every shortest chain (at most 1000; when there are\n"
         "more, a line on standard error says so). Chains are ordered by their entities,\n"
         "step by step (type long name, then name). Writes the CSV file\n"
         "'Path;Distance;Relation;EntityType;EntityName' (long names; each chain's start at\n"
         "distance 0 with an empty relation) to --csv; without it, or with '-', to standard\n"
         "output. No chain within the limits: the exit status is 1.",
         {{QStringLiteral("from-type"), QStringLiteral("from"), QStringLiteral("to-type"),
           QStringLiteral("to"), QStringLiteral("max-depth"), QStringLiteral("relations"),
           QStringLiteral("types"), QStringLiteral("csv")},
          {QStringLiteral("all")}}},
        {"check",
         "check DIR --rules FILE [--csv FILE|-]",
         "Checks the architecture rules of FILE over the repository. One rule a line; '#'\n"
         "starts a comment, blank lines are ignored:\n"
         "  forbid SOURCE RELATION TARGET      no relation may match\n"
         "  only SOURCE RELATION TARGET        relations of that kind from a matching source\n"
         "                                     may only lead to a matching target\n"
         "  forbid-reach SOURCE TARGET [via R,...] [within N]\n"
         "                                     no chain of relations (only those of via, when\n"
         "                                     given) from a matching source to a matching\n"
         "                                     target within N relations (default 10)\n"
         "  layers L1 > L2 > ... [relations R,...]\n"
         "                                     each layer an entity pattern, the top first:\n"
         "                                     relations point to the same or a lower layer\n"
         "An entity pattern is TYPE, TYPE:NAME, {TYPE,...}:NAME, *:NAME or *; NAME is a glob\n"
         "(*, ?, [...]; case as stored) or a list of them in braces. Types and relations are\n"
         "short words as in relation files; RELATION may be *, or a list in braces. An\n"
         "entity in several layers belongs to the first. A source that reaches a target is\n"
         "one violation, with a shortest chain to its nearest target.\n"
         "Writes 'Rule;Line;SourceType;SourceName;Relation;TargetType;TargetName;Chain', one\n"
         "line per violation (a chain as 'TYPE name -REL-> TYPE name ...'), to --csv;\n"
         "without it, or with '-', to standard output; then '3 rules, 2 violated, 17\n"
         "violations' on standard error. Exit status: 0 no violation, 1 violations, 2 a\n"
         "usage error or a bad rules file (its line and what is wrong; nothing is checked).",
         {{QStringLiteral("rules"), QStringLiteral("csv")}, {}}},
        {"diff",
         "diff OLD NEW [--csv FILE|-] [--types T,...] [--relations R,...] [--affected N]",
         "Compares two states of a portfolio: OLD and NEW are each a repository (a directory\n"
         "or a server URL) or a relation file, read as its import would store it. Relations\n"
         "are compared by their words (type and relation short names) and names, never by\n"
         "codes, so repositories numbered differently compare as their contents. Writes\n"
         "'Change;SourceType;SourceName;Relation;TargetType;TargetName;OldDescr;NewDescr',\n"
         "one line per relation added, removed or whose description changed, in name order\n"
         "(source name, source type, relation, target type, target name), to --csv; without\n"
         "it, or with '-', to standard output; then '3 added, 1 removed, 2 changed' on\n"
         "standard error. --types keeps the relations whose source or target type is one of\n"
         "the words, --relations those of the relations given. --affected N then writes\n"
         "'Affected;EntityType;EntityName;Distance;Change' and a line per entity that reaches\n"
         "the source of a difference within N relations backwards (on NEW for added and\n"
         "changed relations, on OLD for removed ones; the source itself at distance 0), in\n"
         "name order. Exit status as diff(1): 0 no difference, 1 differences, 2 a usage error\n"
         "or an input that cannot be read.",
         {{QStringLiteral("csv"), QStringLiteral("types"), QStringLiteral("relations"),
           QStringLiteral("affected")},
          {}}},
        {"backup",
         "backup SOURCE DEST",
         "Copies the repository SOURCE, while others may write to it, into DEST, a new\n"
         "repository directory (made with its parents) that opens like any other: the copy\n"
         "holds the rows of one committed moment. It is built beside its final name and takes\n"
         "it only when whole. DEST must not hold a repository.",
         {}},
        {"export",
         "export DIR [--out FILE|-] [--form file|clipboard] [--base-type T] [--relation R]\n"
         "                    [--target-type T] [--base-name NAME] [--target-name NAME]",
         "Writes the relations that pass the filters, in the content window's order (base\n"
         "name), as \"Export relations\" writes them: a relation file in the import format,\n"
         "short names, a header line. --form clipboard writes the text \"Copy relations to\n"
         "clipboard\" puts on the clipboard instead (long names). --base-type, --relation and\n"
         "--target-type take a code or a short name; --base-name and --target-name an exact\n"
         "name. Without --out, or with '-', to standard output.",
         {{QStringLiteral("out"), QStringLiteral("form"), QStringLiteral("base-type"),
           QStringLiteral("relation"), QStringLiteral("target-type"), QStringLiteral("base-name"),
           QStringLiteral("target-name")},
          {}}},
        {"ownership",
         "ownership DIR [--out FILE|-]",
         "Writes the data ownership table of the whole repository: every field (DATA) and\n"
         "structure (STRU) a structure OWNS with its levels and the copy books or modules\n"
         "owning its structures. Owner lists hold at most TooManyRelations entries of the\n"
         "configuration. A repository without OWNS, DATA or STRU is a failure. Without --out,\n"
         "or with '-', to standard output.",
         {{QStringLiteral("out")}, {}}},
        {"node-export",
         "node-export DIR --type T --name NAME [--types T,...] [--max N] [--out FILE|-]",
         "Writes the ownership tree of the entity (type code or short name, name) as the XML\n"
         "document of \"Export node ownership in XML\": the entities it OWNS, directly and\n"
         "indirectly, restricted to the --types given (none: every type). Without --max,\n"
         "MaxExportedNodeSize of the configuration: a document that reaches it is a failure and\n"
         "nothing is written. An entity that is in no relation is a failure. Without --out, or\n"
         "with '-', to standard output.",
         {{QStringLiteral("type"), QStringLiteral("name"), QStringLiteral("types"), QStringLiteral("max"),
           QStringLiteral("out")},
          {}}},
    };
    return list;
}

// Walks the table from the top and returns a pointer into it, which the caller does not own. The
// result is null for a name that is not listed; Run tests for that before it uses the options or
// the usage text.
const CommandInfo* findCommand(const QString& name)
{
    for (const CommandInfo& c : commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

void print(std::FILE* f, const QString& text)
{
    // The text goes through "%s" and is never the format itself, since names and messages may hold
    // percent signs. The UTF-8 bytes are a temporary that lives until the end of this statement,
    // long enough for the call.
    std::fprintf(f, "%s", text.toUtf8().constData());
}

// Fills the synopsis and the help in with a single arg call, which replaces both places in one
// pass. With two chained calls, a "%2" inside the synopsis would be taken for the place of the
// help text.
QString commandUsage(const CommandInfo& c)
{
    return QStringLiteral("usage: quorvane-cli %1\n\n%2\n")
        .arg(QLatin1String(c.synopsis), QLatin1String(c.help));
}

// Checks the number of arguments that are not options; the repository directory counts as the
// first. A negative max means no upper limit: import passes 2 and -1, so "import DIR" alone is
// refused as too short while any number of files is accepted.
void needPositional(const ParsedCommand& c, qsizetype min, qsizetype max)
{
    if (c.positional.size() < min)
        throw UsageError(QStringLiteral("missing argument"));
    // Indexes start at 0, so the element at max is the first one too many. With max 1 and the
    // arguments "A B C", the message names B.
    if (max >= 0 && c.positional.size() > max)
        throw UsageError(QStringLiteral("unexpected argument '%1'").arg(c.positional.at(max)));
}

} // namespace

Cli::Cli() = default;
// Defined here, where the data module's header is included, because destroying a unique_ptr needs
// the complete type of what it owns.
Cli::~Cli() = default;

// Joins the synopses of the whole table into one text. Run prints it on standard output when it
// was asked for, and on standard error when the command is missing or unknown.
QString Cli::ProgramUsage()
{
    QString text = QStringLiteral("usage: quorvane-cli COMMAND [ARGS]\n\n"
                                  "The repository of relations from scripts and pipelines.\n\n"
                                  "Commands:\n");
    // Each line break inside a synopsis gets two spaces after it, matching the two in front of
    // "quorvane-cli", so that continuation lines keep their offset from the first line.
    for (const CommandInfo& c : commands())
        text += QStringLiteral("  quorvane-cli %1\n")
                    .arg(QString::fromLatin1(c.synopsis).replace(QLatin1String("\n"), QLatin1String("\n  ")));
    text += QStringLiteral("\n'quorvane-cli COMMAND --help' describes one command.\n"
                           "Exit status: 0 success, 1 the operation failed, 2 usage error.\n");
    return text;
}

// Expects the arguments without the program's own name, as the first one is taken for the command.
// Help, version and unknown names are answered before anything is opened; from the parsing on,
// every command runs inside the try block below, which maps its exceptions to an exit status.
int Cli::Run(const QStringList& args)
{
    // No command at all is a usage error: the text goes to standard error with status 2, so a
    // script reading standard output does not mistake it for a result.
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
        print(stdout,
              QStringLiteral("quorvane-cli %1\n").arg(VersionInfoValue(QStringLiteral("FileVersion"))));
        return 0;
    }
    const CommandInfo* command = findCommand(name);
    if (!command) {
        print(stderr, QStringLiteral("quorvane-cli: unknown command '%1'\n\n").arg(name) + ProgramUsage());
        return 2;
    }
    m_command = name;
    const QStringList rest = args.mid(1);
    // Looked for before the parsing, so help is printed even when the other arguments are
    // incomplete or wrong. The words count at any position after the command, also where an
    // option's value would stand.
    if (rest.contains(QStringLiteral("--help")) || rest.contains(QStringLiteral("-h"))) {
        print(stdout, commandUsage(*command));
        return 0;
    }

    // Declared outside the try block because the lambda captures it by reference. It is still
    // empty when the lambda is made and is filled just before the lambda is called.
    ParsedCommand parsed;
    // Picks the member function by the command's name and passes its status through. The names
    // repeat those of the table, and findCommand has already turned unknown ones away.
    const auto dispatch = [&] {
        if (name == QLatin1String("create"))
            return create(parsed);
        if (name == QLatin1String("info"))
            return info(parsed);
        if (name == QLatin1String("upgrade"))
            return upgrade(parsed);
        if (name == QLatin1String("import"))
            return import(parsed);
        if (name == QLatin1String("repair"))
            return repair(parsed);
        if (name == QLatin1String("labels"))
            return labels(parsed);
        if (name == QLatin1String("impact"))
            return impact(parsed);
        if (name == QLatin1String("tree"))
            return tree(parsed);
        if (name == QLatin1String("add"))
            return add(parsed);
        if (name == QLatin1String("path"))
            return path(parsed);
        if (name == QLatin1String("check"))
            return check(parsed);
        if (name == QLatin1String("diff"))
            return diff(parsed);
        if (name == QLatin1String("backup"))
            return backup(parsed);
        if (name == QLatin1String("export"))
            return exportRelations(parsed);
        if (name == QLatin1String("ownership"))
            return ownership(parsed);
        if (name == QLatin1String("node-export"))
            return nodeExport(parsed);
        // Reached by the one listed name without a test of its own, impact-many. A command added
        // to the table but not above would run this one.
        return impactMany(parsed);
    };
    try {
        // Parsed inside the try block, so that an option the command does not accept is reported
        // like any other usage error, with the usage of this command below the message.
        parsed = ParseCommand(rest, command->options);
        const int status = dispatch();
        // A command can fail without throwing: check returns 1 for violations and 2 for a bad
        // rules file. Such a status gets the same treatment of the journal mode as an exception,
        // but no usage text is added.
        if (status != 0)
            keepJournalMode();
        return status;
    } catch (const UsageError& e) {
        // A usage error may come before or after the data module exists; keepJournalMode copes
        // with both.
        keepJournalMode();
        print(stderr,
              QStringLiteral("quorvane-cli %1: %2\n\n").arg(name, e.message()) + commandUsage(*command));
        return 2;
    } catch (const ESilentAbort&) {
        // The progress display is taken down here because the exception left the command before
        // its own call to HideProgress.
        m_progress.HideProgress();
        keepJournalMode();
        return 1; // the message was shown already
    } catch (const EQuorvaneError& e) {
        // Hidden before the message is printed, so that the progress display is gone when the text
        // appears.
        m_progress.HideProgress();
        keepJournalMode();
        QString text = e.message();
        // Messages may carry CR LF line ends; on standard error they become plain LF, so "A\r\nB"
        // is printed as two lines without a stray carriage return.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        print(stderr, text + QLatin1Char('\n'));
        return 1;
    }
}

// Called by Run on every outcome of a dispatched command other than status 0. m_dm is still null
// when the command failed before setUp, for example on a missing argument, and then there is no
// engine to ask.
void Cli::keepJournalMode()
{
    if (m_dm)
        m_dm->ParadoxDB().RestoreJournalMode();
}

// Prepares the settings, the configuration and the data module, in that order. It may be called
// more than once: m_dm is assigned only after the settings and the configuration are in place, and
// its presence makes later calls return at once. Until it has run, m_dm must not be dereferenced.
void Cli::setUp()
{
    if (m_dm)
        return;
    // The command line never changes what the program remembers for its user (last
    // repository, last files): it keeps its per-user settings in a throw-away store.
    // Named with this process's id, so that a later run removes it when this one is killed.
    m_settingsDir = std::make_unique<QTemporaryDir>(OwnedTempDirTemplate(QStringLiteral("quorvane-cli")));
    // The file lies inside the temporary directory, which QTemporaryDir deletes when it is
    // destroyed. The directory is therefore held as a member and not as a local, which would take
    // the settings away at the end of this function.
    SetSettingsFile(m_settingsDir->filePath(QStringLiteral("settings.ini")));
    SetSettingsSection(QStringLiteral("LocationInfo"));

    const QString program = QCoreApplication::applicationFilePath();
    Configuration::SetCurrent(Configuration::Load(Configuration::FileNameFor(program)));

    m_dm = std::make_unique<TDM_BDE>();
    // The data module reports through the same sink as the commands, which is why a failed
    // OpenRepository needs no second message from its caller.
    m_dm->SetMessageSink(&m_messages);
    // Qt returns the directory without a separator at its end, so one is added for code that
    // appends file names directly.
    m_dm->ExeDir = WithTrailingSeparator(QCoreApplication::applicationDirPath());
}

// Opens an existing repository for a command and never creates one. It accepts a server URL or a
// directory, reports what is wrong with a directory by an exception, and on return m_dm is open
// with its lookups loaded. Commands call it after their argument checks, so a usage error leaves
// the repository untouched.
void Cli::openRepository(const QString& dir)
{
    // Tested before the argument is treated as a path: a URL would otherwise fail the directory
    // checks below with a misleading "does not exist".
    if (ConnectionUrl::IsUrl(dir)) {
        openServerRepository(dir);
        tellIndexState();
        return;
    }
    // Three checks from the general to the particular, each with its own message: the name exists,
    // it is a directory, and the directory holds a repository. They come before setUp, so a
    // mistyped directory costs neither a temporary store nor a data module.
    const QFileInfo fi(dir);
    if (!fi.exists())
        throw EQuorvaneError(QStringLiteral("Directory %1 does not exist").arg(dir));
    if (!fi.isDir())
        throw EQuorvaneError(QStringLiteral("%1 is not a directory").arg(dir));
    const QString path = fi.absoluteFilePath();
    if (!Engine::IsRepository(path))
        throw EQuorvaneError(QStringLiteral("%1 is not a repository: it holds no %2")
                                 .arg(path, QLatin1String(Schema::DatabaseFileName)));
    setUp();
    // Both fields have to be set before OpenRepository, which takes no argument; they carry the
    // directory named on the command line to it.
    m_dm->UseCommandLineDatabase = true;
    m_dm->CommandLineDatabaseDir = path;
    // The sink has shown the reason already. ESilentAbort makes Run return 1 without printing
    // anything further.
    if (!m_dm->OpenRepository())
        throw ESilentAbort(); // its message was shown
    // Needs the opened repository, so it follows OpenRepository; commands such as import and add
    // start their work right after this function returns.
    m_dm->ReloadLookups();
    tellIndexState();
}

// Builds a repository where none is yet. The same test frames the work: before it, a directory
// that already holds a repository is refused so that its data is not built over; after it, the
// test decides whether the build succeeded.
int Cli::create(const ParsedCommand& c)
{
    needPositional(c, 1, 1);
    // Comes before the choice between server and directory because both ways work with the data
    // module, and openRepository, which would otherwise do this, is not used here.
    setUp();
    if (ConnectionUrl::IsUrl(c.positional.first()))
        return createOnServer(c.positional.first());
    const QString dir = QFileInfo(c.positional.first()).absoluteFilePath();
    if (Engine::IsRepository(dir))
        throw EQuorvaneError(QStringLiteral("%1 holds a repository already").arg(dir));
    CreateDB creator(*m_dm);
    creator.SetMessageSink(&m_messages);
    creator.SetProgressSink(&m_progress);
    creator.BuildRepository(QDir(dir).filePath(QLatin1String(Schema::DatabaseFileName)));
    m_progress.HideProgress();
    // BuildRepository hands back no status here, so success is judged by what is on disk. Only
    // then is the line "Created repository" printed.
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
    // The whole report is gathered first and printed at the end, so an exception from one of the
    // queries leaves no half report on standard output.
    QString out;
    out += QStringLiteral("Repository: %1\n").arg(m_dm->DatabasePath());
    out += QStringLiteral("Version: %1\n").arg(m_dm->GetDatabaseVersion());
    out += QStringLiteral("Source library: %1\n").arg(m_dm->GetSourceLib());
    out += QStringLiteral("Comment library: %1\n").arg(m_dm->GetCommentLib());
    // The names come from the schema's constants and not from the user, which is why they can be
    // put straight into the SQL text below; a table name cannot be bound as a parameter.
    for (const char* table : {Schema::QuorvaneBaseDB, Schema::Types_LDB, Schema::Relations_LDB,
                              Schema::Type_Code, Schema::Relation_Code, Schema::DBVersion}) {
        const QString name = QLatin1String(table);
        // A table that is absent is listed as "missing" instead of making the count query fail, so
        // info can still describe an incomplete repository and returns 0. The word is wrapped in a
        // QVariant so that both branches have one type.
        const QVariant n = db.TableExists(name)
                               ? db.SelectValue(QStringLiteral("select count(*) from %1").arg(name))
                               : QVariant(QStringLiteral("missing"));
        out += QStringLiteral("%1: %2\n").arg(name, n.toString());
    }
    out += QStringLiteral("Indexes: %1\n").arg(indexesLine());
    print(stdout, out);
    return 0;
}

namespace {

// The input file as given: a file that is there, or an error saying what the name is instead.
QString existingFile(const QString& given)
{
    const QFileInfo fi(given);
    if (!fi.exists())
        throw EQuorvaneError(QStringLiteral("File %1 does not exist").arg(given));
    if (fi.isDir())
        throw EQuorvaneError(QStringLiteral("%1 is a directory, not a file").arg(given));
    // Catches what exists but is neither a directory nor a regular file, such as a named pipe or a
    // device.
    if (!fi.isFile())
        throw EQuorvaneError(QStringLiteral("%1 is not a regular file").arg(given));
    // Made absolute so that the path no longer depends on the working directory and appears in
    // full in messages.
    return fi.absoluteFilePath();
}

// After a file's summary: how many of its names the repository's columns cut, when any.
class CutNamesReport : public ImportHost
{
public:
    // Keeps only a reference, so the sink has to outlive this object; import passes the member
    // m_messages, which does.
    explicit CutNamesReport(MessageSink& messages) : m_messages(messages) {}
    void FileImported(const ImportFileSummary& summary) override
    {
        // Files without cut names stay silent. With 3 names cut, the line reads "3 names cut to
        // their column width, listed in" followed by the errors file.
        if (summary.namesCut > 0)
            m_messages.AddInfo(QStringLiteral("%1 names cut to their column width, listed in %2")
                                   .arg(QString::number(summary.namesCut), summary.errorsFile));
    }

private:
    MessageSink& m_messages;
};

} // namespace

// Imports the files in the order given, then rebuilds the indexes and applies the labels. A stop
// reported as ESilentAbort does not end the command: the stored rows still get their indexes and
// labels, and only the exit status tells of it.
int Cli::import(const ParsedCommand& c)
{
    needPositional(c, 2, -1);
    // All files are checked before the repository is opened, so one wrong name among several stops
    // the command before the first file is stored. mid(1) skips the repository, which is the first
    // argument.
    QStringList files;
    for (const QString& f : c.positional.mid(1))
        files << existingFile(f);
    openRepository(c.positional.first());
    // Made after openRepository because it takes the data module by reference, and m_dm is null
    // until then. LoadMaps runs before the importer gets to use the inserter.
    RelationInserter inserter(*m_dm);
    inserter.SetMessageSink(&m_messages);
    inserter.LoadMaps();
    // Declared before the importer, which receives its address. Locals are destroyed in reverse
    // order, so the report outlives the importer.
    CutNamesReport cutNames(m_messages);
    RelationImporter importer(*m_dm, inserter, m_messages, m_progress, &cutNames);
    // Has to be set before ImportQueuedFiles, which does all the importing in one call.
    importer.ReplaceSources = c.has(QStringLiteral("replace-sources"));
    // Counts the files given, not those finished: with 3 files and a stop during the second, the
    // summary below still says "from 3 files", while the record count comes from the importer.
    const int queued = static_cast<int>(files.size());
    int status = 0;
    try {
        importer.ImportQueuedFiles(files);
    } catch (const ESilentAbort&) {
        status = 1; // a stop or a failure, reported already; what was stored stays
    }
    // Needed on both ways out of the try block: the exception has been caught here, so the handler
    // in Run that hides the progress is not reached.
    m_progress.HideProgress();
    m_messages.ShowInfo(QStringLiteral("Finished importing %1 records from %2 files")
                            .arg(QString::number(importer.ImportedTotal), QString::number(queued)));
    // A lost connection was told of; the indexes and labels wait for the next command. A
    // repository that cannot be written said so at the import's first write.
    if (m_dm->ParadoxDB().ConnectionLost() || (status != 0 && m_dm->ParadoxDB().IsReadOnly()))
        return status;
    // The import leaves the secondary indexes dropped; the content window rebuilds them when
    // it closes, and so does the command before the next one reads the repository.
    importer.RebuildIndices();
    // As the main window does after an import: the labels go to the code tables.
    LabelMaintenance labels(*m_dm);
    // Takes the new words from the inserter used for the import, which must therefore still exist
    // here. The missing labels are added first, because Apply works on the label tables that this
    // call completes.
    labels.AddMissingLabels(&m_messages, &inserter.NewWords());
    labels.Apply();
    return status;
}

// Handles three actions with different arguments. The first check allows 2 or 3 so that the action
// can be read at all; each branch then asks for its exact number: "labels DIR apply" has 2,
// "labels DIR import FILE" has 3.
int Cli::labels(const ParsedCommand& c)
{
    needPositional(c, 2, 3);
    const QString action = c.positional.at(1);
    if (action == QLatin1String("apply")) {
        needPositional(c, 2, 2);
        // ParseCommand accepts these flags for the command as a whole, so the action that has no
        // use for them must refuse them itself.
        if (c.has(QStringLiteral("types")) || c.has(QStringLiteral("relations")))
            throw UsageError(QStringLiteral("apply takes no --types or --relations"));
        openRepository(c.positional.first());
        LabelMaintenance labels(*m_dm);
        // Called without the new words that import passes, since nothing was inserted in this run.
        labels.AddMissingLabels(&m_messages);
        labels.Apply();
        m_messages.ShowInfo(QStringLiteral("Labels applied to %1").arg(m_dm->DatabasePath()));
        return 0;
    }
    if (action != QLatin1String("import") && action != QLatin1String("export"))
        throw UsageError(QStringLiteral("unknown labels action '%1' (apply, import or export)").arg(action));
    needPositional(c, 3, 3);
    const bool types = c.has(QStringLiteral("types"));
    // Equal values mean that both flags were given or neither, and both cases are refused. Past
    // this line exactly one is set, so types alone tells the page.
    if (types == c.has(QStringLiteral("relations")))
        throw UsageError(QStringLiteral("give one of --types and --relations"));
    const auto page = types ? LabelMaintenance::Page::Types : LabelMaintenance::Page::Relations;
    // An empty name has to be refused here, because an export does not go through existingFile and
    // would turn it into a path without a file name.
    if (c.positional.at(2).isEmpty())
        throw UsageError(QStringLiteral("the label file needs a name"));
    // An import needs a file that is there; an export may create it, so its path is only made
    // absolute.
    const QString file = action == QLatin1String("import") ? existingFile(c.positional.at(2))
                                                           : QFileInfo(c.positional.at(2)).absoluteFilePath();
    openRepository(c.positional.first());
    LabelMaintenance labels(*m_dm);
    if (action == QLatin1String("import")) {
        const auto result = labels.ImportLabelFile(file, page, m_messages);
        // Lines that failed are subtracted: 10 processed with 2 failed gives "Imported 8 of 10
        // label lines". Failed lines alone do not change the exit status.
        m_messages.ShowInfo(QStringLiteral("Imported %1 of %2 label lines from %3")
                                .arg(QString::number(result.processed - result.failed),
                                     QString::number(result.processed), file));
        return 0;
    }
    // The extension is compared without regard to case, so "types.SQL" is written as SQL. Every
    // other name, also one without an extension, gives CSV.
    const auto form = file.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive)
                          ? LabelMaintenance::FileForm::Sql
                          : LabelMaintenance::FileForm::Csv;
    labels.ExportLabelFile(file, page, form);
    m_messages.ShowInfo(QStringLiteral("Exported %1 labels to %2")
                            .arg(types ? QStringLiteral("type") : QStringLiteral("relation"), file));
    return 0;
}

// Gives the command functions in other source files, such as check, the same argument check; the
// helper above has internal linkage and cannot be called from there.
void Cli::NeedPositional(const ParsedCommand& c, qsizetype min, qsizetype max)
{
    needPositional(c, min, max);
}

// Adds a single relation given as words. The options are checked in two rounds before the
// repository is opened; whether the relation can be stored is then decided by RelationAdder, whose
// result is translated into a message and a status.
int Cli::add(const ParsedCommand& c)
{
    needPositional(c, 1, 1);
    // Asks only whether the options are present. The description is left out of the list because
    // it is optional.
    for (const char* option : {"source-type", "source", "relation", "target-type", "target"})
        if (!c.values.contains(QLatin1String(option)))
            throw UsageError(QStringLiteral("missing --%1").arg(QLatin1String(option)));
    // Types and the relation must also hold more than white space: --relation "  " is refused
    // here. The two names are not tested, as an empty one is answered through the MissingName
    // result below.
    for (const char* option : {"source-type", "relation", "target-type"})
        if (c.value(QLatin1String(option)).trimmed().isEmpty())
            throw UsageError(QStringLiteral("--%1 needs a word").arg(QLatin1String(option)));
    openRepository(c.positional.first());
    RelationRecord words;
    // The values are handed on as typed; the trimming above served only the test.
    words.baseType = c.value(QStringLiteral("source-type"));
    words.baseName = c.value(QStringLiteral("source"));
    words.relation = c.value(QStringLiteral("relation"));
    words.targetType = c.value(QStringLiteral("target-type"));
    words.targetName = c.value(QStringLiteral("target"));
    words.description = c.value(QStringLiteral("descr"));
    // The adder is a temporary that lives just for this call. Both refusals are ordinary results
    // and not exceptions, so Run receives status 1 and prints no usage text.
    switch (RelationAdder(*m_dm, &m_messages).Add(words)) {
    case RelationAdder::Result::Inserted:
        m_messages.ShowInfo(QStringLiteral("Relation inserted successfully!"));
        return 0;
    case RelationAdder::Result::Exists:
        m_messages.ShowError(QStringLiteral("Relation already exists!"), false);
        return 1;
    case RelationAdder::Result::MissingName:
        break;
    }
    // Reached through the break of MissingName, since the other two results return from within the
    // switch.
    m_messages.ShowError(QStringLiteral("Source and Target must contain a value!"), false);
    return 1;
}
