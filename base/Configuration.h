#pragma once

#include <QString>
#include <QStringList>

// The configuration file "Quorvane.INI" beside the program: what an administrator sets up
// once. Read once at start into one Configuration that the rest of the program reads.
class Configuration
{
public:
    // Built-in defaults of the keys (used when a key is missing from an existing file).
    QString PDOXUSRLocation; // empty: the default net-file directory; "*": the engine's own
    QString DefaultDatabase = DefaultDatabaseLiteral();
    int TooManyRelations = 20;
    int MouseWheelMult = 3;
    bool StatusBarOnPageTop = false;
    bool AutoCloseImporter = true;
    int MaxExportedNodeSize = 100;
    int MaxImpactSize = 100;
    int MaxRowsToClipBoard = 1000;
    QString ExternalEditor = QStringLiteral("xdg-open <filename>");
    int MaxNumberOfRelations = 200000; // as configured, before the block size rule
    int DBBlockSize = 1024;            // block size of new relation tables, from the block size rule

    QString filePath;  // the file read (or written)
    QStringList lines; // its lines after any rewrite

    // "%APPDATA%\Ombrix\Quorvane\QuorvaneDB_01\" with native separators.
    static QString DefaultDatabaseLiteral();
    static QString DefaultNetFileDirLiteral();
    // The file beside the program: the program's base name + ".INI".
    static QString FileNameFor(const QString& programPath);
    // The text written when the file is missing, line by line.
    static QStringList DefaultFileLines();

    // Locates, reads (or writes with the default text) and applies the block size rule,
    // which may rewrite the file. Raises EQuorvaneError for a value that is not a number or
    // not a boolean; a missing or unwritable file is not an error.
    static Configuration Load(const QString& iniPath);
    // Parses lines without touching any file (no block size rewrite).
    static Configuration FromLines(const QStringList& lines);

    // The raw value of a key in the loaded lines (first line wins, names without case);
    // found is false when no line sets it.
    QString value(const QString& key, bool* found = nullptr) const;

    // Room for relation rows of a block size, and the block size for a number of rows.
    static int RoomOfBlockSize(int blockSize);
    static int BlockSizeFor(int maxNumberOfRelations);

    // The program-wide configuration, set once at start.
    static const Configuration& Current();
    static void SetCurrent(const Configuration& c);

private:
    void applyLines();
};
