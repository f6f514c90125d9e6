/*
 * Reads key=value lines into a Configuration, fills gaps with defaults and derives the block size
 * of relation tables from the wanted number of rows. Load takes the lines from the file, or from
 * the default text when the file can't be opened, hands them to FromLines and then brings the file
 * in line with the derived size. FromLines parses through applyLines and value without file
 * access. SetCurrent stores a configuration in one shared object, which Current hands out by
 * reference.
 */
#include "base/Configuration.h"

#include "base/CommandLineSwitches.h"
#include "base/Paths.h"
#include "base/QuorvaneErrors.h"
#include "base/TextRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <limits>

namespace {
constexpr int RelationRecordLength = 229;
constexpr int MaxBlocksPerTable = 65536;

Configuration& current()
{
    // Built on first use, so Current gives the built-in defaults until SetCurrent has run.
    static Configuration c;
    return c;
}

int parseInteger(const QString& key, const QString& raw)
{
    // The number formed by "0" followed by the trimmed value: blanks around are fine, an
    // empty value reads as 0, anything else that is not decimal is an error.
    const QString text = QLatin1Char('0') + TrimSet(raw);
    bool ok = false;
    // In base 10 the leading zero has no octal meaning: "12" becomes "012" and gives 12. A minus
    // sign ends up behind the zero, "-5" as "0-5", and fails, so the result can't be negative and
    // just the upper limit needs a check.
    const qlonglong v = text.toLongLong(&ok, 10);
    if (!ok || v > std::numeric_limits<int>::max())
        throw EQuorvaneError(
            QStringLiteral("'%1' is not a valid integer value (configuration key %2)").arg(raw, key));
    return static_cast<int>(v);
}

bool writeLines(const QString& path, const QStringList& lines)
{
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failed write
    // leaves the old file as it was; commit also reports an error of the write before it.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += l.toUtf8() + "\r\n";
    f.write(bytes);
    return f.commit();
}
} // namespace

QString Configuration::DefaultDatabaseLiteral()
{
    return NativePath(QStringLiteral("%APPDATA%\\Ombrix\\Quorvane\\QuorvaneDB_01\\"));
}

QString Configuration::DefaultNetFileDirLiteral()
{
    return NativePath(QStringLiteral("%APPDATA%\\Ombrix\\Quorvane\\NetFileDir\\"));
}

QString Configuration::FileNameFor(const QString& programPath)
{
    const QFileInfo fi(programPath);
    QString base = fi.completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("Quorvane");
    // Both programs share the configuration of the windowed program.
    if (base.compare(QLatin1String("quorvane"), Qt::CaseInsensitive) == 0 ||
        base.compare(QLatin1String("quorvane-cli"), Qt::CaseInsensitive) == 0)
        base = QStringLiteral("Quorvane");
    return fi.absoluteDir().filePath(base + QStringLiteral(".INI"));
}

QStringList Configuration::DefaultFileLines()
{
    return {
        QStringLiteral(";"),
        QStringLiteral(";Paradox acces control file placement"),
        QStringLiteral(";Can have environment variable references in %name% form ,"),
        QStringLiteral(";the name is expanded using the standard windows ExpandEnvironmentStrings function"),
        QStringLiteral(
            "; a value of * means, that no action is taken,and the system default location is used"),
        QStringLiteral(";"),
        QStringLiteral(";PDOXUSRLocation=") + DefaultNetFileDirLiteral(),
        QStringLiteral("PDOXUSRLocation=*"),
        QStringLiteral(";"),
        QStringLiteral("DefaultDatabase=") + DefaultDatabaseLiteral(),
        QStringLiteral(";"),
        QStringLiteral("; Number of \"Too many\" entities"),
        QStringLiteral("TooManyRelations=20"),
        QStringLiteral("; Number of DB moves/mouse wheel entities"),
        QStringLiteral("MouseWheelMult=3"),
        QStringLiteral("; Errormessage bar placed on top of forms (requires two starts of the program)"),
        QStringLiteral("StatusBarOnPageTop=J"),
        QStringLiteral(" "),
    };
}

int Configuration::RoomOfBlockSize(int blockSize)
{
    // Integer division counts whole records: 1024 / 229 gives 4 records a block, times 65536
    // blocks gives 262144 rows.
    return (blockSize / RelationRecordLength) * MaxBlocksPerTable;
}

int Configuration::BlockSizeFor(int maxNumberOfRelations)
{
    // Tries the powers of two from 1024 to 32768 and takes the first with enough room: 300000 rows
    // exceed the 262144 of 1024, so 2048 is chosen, with 8 records a block and 524288 rows.
    for (int i = 0; i <= 5; ++i) {
        const int b = 1024 << i;
        if (RoomOfBlockSize(b) >= maxNumberOfRelations)
            return b;
    }
    return 32768;
}

QString Configuration::value(const QString& key, bool* found) const
{
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // The text before the first "=" must equal the key untrimmed, so the line
        // ";PDOXUSRLocation=" doesn't set PDOXUSRLocation. The value may itself contain "=".
        if (line.left(eq).compare(key, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return line.mid(eq + 1);
        }
    }
    if (found)
        *found = false;
    return {};
}

void Configuration::applyLines()
{
    PDOXUSRLocation = value(QStringLiteral("PDOXUSRLocation"));
    bool found = false;
    const QString db = value(QStringLiteral("DefaultDatabase"), &found);
    // A key that is present but empty stays empty; the literal stands in just for a missing key.
    DefaultDatabase = found ? db : DefaultDatabaseLiteral();

    // Missing and empty values leave the target as it is, so the initializers in the class act as
    // the defaults.
    const auto integer = [this](const char* key, int& target) {
        const QString v = value(QLatin1String(key));
        if (!v.isEmpty())
            target = parseInteger(QLatin1String(key), v);
    };
    const auto boolean = [this](const char* key, bool& target) {
        const QString v = value(QLatin1String(key));
        if (!v.isEmpty())
            target = ParseBool(v);
    };
    integer("MouseWheelMult", MouseWheelMult);
    boolean("AutoCloseImporter", AutoCloseImporter);
    integer("TooManyRelations", TooManyRelations);
    integer("MaxExportedNodeSize", MaxExportedNodeSize);
    integer("MaxImpactSize", MaxImpactSize);
    integer("MaxNumberOfRelations", MaxNumberOfRelations);
    integer("MaxRowsToClipBoard", MaxRowsToClipBoard);
    const QString editor = value(QStringLiteral("ExternalEditor"));
    if (!editor.isEmpty())
        ExternalEditor = editor;
    StatusBarOnPageTop = ParseBool(value(QStringLiteral("StatusBarOnPageTop")));
    // Has to follow the reading of MaxNumberOfRelations; a DBBlockSize in the lines isn't used
    // here.
    DBBlockSize = BlockSizeFor(MaxNumberOfRelations);
}

Configuration Configuration::FromLines(const QStringList& lines)
{
    Configuration c;
    c.lines = lines;
    c.applyLines();
    return c;
}

Configuration Configuration::Load(const QString& iniPath)
{
    QStringList lines;
    QFile f(iniPath);
    if (f.open(QIODevice::ReadOnly)) {
        QString text = DecodeFileText(f.readAll());
        f.close();
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        lines = text.split(QLatin1Char('\n'));
        // The line break at the end of the file yields an empty last element; dropping it keeps a
        // rewrite from adding a blank line.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    } else {
        lines = DefaultFileLines();
        writeLines(iniPath, lines); // a failure to write is not an error
    }

    Configuration c = FromLines(lines);
    c.filePath = iniPath;

    // Block size rule: keep DBBlockSize and MaxNumberOfRelations in the file in step with the
    // block size that the configured number of rows needs.
    const int b = c.DBBlockSize;
    const int room = RoomOfBlockSize(b);
    // A missing key gives 0, which no block size equals, and so leads to the rewrite.
    const int stored = parseInteger(QStringLiteral("DBBlockSize"), c.value(QStringLiteral("DBBlockSize")));
    // A configured 200000 needs block size 1024 and is written back as 262144; the next load then
    // finds both values in step and leaves the file alone. The field in c keeps 200000 for this
    // run.
    if (stored != b || room != c.MaxNumberOfRelations) {
        const auto set = [&c](const QString& key, int v) {
            // Changes the first matching line, the one that value reads, and keeps the spelling of
            // its key.
            for (QString& line : c.lines) {
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                if (eq >= 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0) {
                    line = line.left(eq + 1) + QString::number(v);
                    return;
                }
            }
            c.lines << key + QLatin1Char('=') + QString::number(v);
        };
        set(QStringLiteral("DBBlockSize"), b);
        set(QStringLiteral("MaxNumberOfRelations"), room);
        writeLines(iniPath, c.lines);
    }
    return c;
}

const Configuration& Configuration::Current()
{
    return current();
}

void Configuration::SetCurrent(const Configuration& c)
{
    current() = c;
}
