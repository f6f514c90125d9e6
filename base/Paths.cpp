#include "base/Paths.h"

#include "base/QuorvaneErrors.h"
#include "base/VersionInfo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringConverter>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>
#include <sys/statfs.h>

// ---- Per-user settings -------------------------------------------------------------------

namespace {
QString g_application;
QString g_section;
QString g_settingsFile;

std::unique_ptr<QSettings> openSettings()
{
    std::unique_ptr<QSettings> s;
    if (!g_settingsFile.isEmpty())
        s = std::make_unique<QSettings>(g_settingsFile, QSettings::IniFormat);
    else
        s = std::make_unique<QSettings>(QStringLiteral("Ombrix"),
                                        g_application.isEmpty() ? QStringLiteral("Quorvane") : g_application);
    s->beginGroup(g_section.isEmpty() ? QStringLiteral("LocationInfo") : g_section);
    return s;
}

bool settingsUsable(const QSettings& s)
{
    return s.status() == QSettings::NoError;
}
} // namespace

void SetSettingsApplication(const QString& application)
{
    g_application = application;
}

void SetSettingsSection(const QString& section)
{
    g_section = section;
    if (g_application.isEmpty())
        g_application = QStringLiteral("Quorvane");
}

QString SettingsApplication()
{
    return g_application;
}

QString SettingsSection()
{
    return g_section;
}

void SetSettingsFile(const QString& iniPath)
{
    g_settingsFile = iniPath;
}

QString ReadSetting(const QString& name)
{
    auto s = openSettings();
    if (!settingsUsable(*s))
        return {};
    const QString value = s->value(name).toString();
    if (value.isEmpty())
        s->setValue(name, QString());
    return value;
}

QString ReadSettingDefault(const QString& name, const QString& defaultValue)
{
    auto s = openSettings();
    if (!settingsUsable(*s))
        return defaultValue;
    const QString value = s->value(name).toString();
    if (!value.isEmpty())
        return value;
    s->setValue(name, defaultValue);
    return defaultValue;
}

void WriteSetting(const QString& name, const QString& value)
{
    auto s = openSettings();
    if (settingsUsable(*s))
        s->setValue(name, value);
}

bool ReadSettingBool(const QString& name, bool defaultValue)
{
    auto s = openSettings();
    if (!settingsUsable(*s))
        return defaultValue;
    if (!s->contains(name)) {
        s->setValue(name, defaultValue ? QStringLiteral("1") : QStringLiteral("0"));
        return defaultValue;
    }
    return s->value(name).toString() == QLatin1String("1");
}

void WriteSettingBool(const QString& name, bool value)
{
    WriteSetting(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

int ReadSettingInt(const QString& name, int defaultValue)
{
    auto s = openSettings();
    if (!settingsUsable(*s))
        return defaultValue;
    if (!s->contains(name)) {
        s->setValue(name, QString::number(defaultValue));
        return defaultValue;
    }
    bool ok = false;
    const int value = s->value(name).toString().trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

void WriteSettingInt(const QString& name, int value)
{
    WriteSetting(name, QString::number(value));
}

// ---- Text ----------------------------------------------------------------------------------

QString TextBeforeFirst(const QString& s, const QString& sep)
{
    const qsizetype i = sep.isEmpty() ? -1 : s.indexOf(sep);
    return i < 0 ? s : s.left(i);
}

QString TextAfterFirst(const QString& s, const QString& sep)
{
    const qsizetype i = sep.isEmpty() ? -1 : s.indexOf(sep);
    return i < 0 ? QString() : s.mid(i + sep.size());
}

QString TextBeforeLast(const QString& s, const QString& sep)
{
    const qsizetype i = sep.isEmpty() ? -1 : s.lastIndexOf(sep);
    return i < 0 ? s : s.left(i);
}

QString TextAfterLast(const QString& s, const QString& sep)
{
    const qsizetype i = sep.isEmpty() ? -1 : s.lastIndexOf(sep);
    return i < 0 ? QString() : s.mid(i + sep.size());
}

bool StartsWith(const QString& prefix, const QString& s)
{
    return s.startsWith(prefix, Qt::CaseSensitive);
}

bool StartsWithText(const QString& prefix, const QString& s)
{
    return s.startsWith(prefix, Qt::CaseInsensitive);
}

QStringView TrimSet(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 32)
        --end;
    return s.mid(begin, end - begin);
}

QString TrimSet(const QString& s)
{
    return TrimSet(QStringView(s)).toString();
}

QString CollapseSpaces(const QString& s, const QString& quoteChars, bool dropAll)
{
    QString out;
    out.reserve(s.size());
    bool inQuotes = false;
    bool inRun = false;
    for (const QChar c : s) {
        if (quoteChars.contains(c)) {
            if (inRun && !dropAll && !out.isEmpty())
                out += QLatin1Char(' ');
            inRun = false;
            inQuotes = !inQuotes;
            out += c;
        } else if (inQuotes) {
            out += c;
        } else if (c.unicode() <= 32) {
            inRun = true;
        } else {
            if (inRun && !dropAll && !out.isEmpty())
                out += QLatin1Char(' ');
            inRun = false;
            out += c;
        }
    }
    if (inRun && !dropAll && !out.isEmpty())
        out += QLatin1Char(' ');
    return out;
}

QByteArray Utf8ToAnsi(const QByteArray& s)
{
    bool ascii = true;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 128) {
            ascii = false;
            break;
        }
    if (ascii)
        return s;

    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(s.at(i)); };
    const auto isCont = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    const auto put = [](QByteArray& out, uint cp) { out += static_cast<char>(cp < 256 ? cp : 245); };

    QByteArray out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = byteAt(i);
        int len = 0;
        if (b < 0x80)
            len = 1;
        else if (b >= 0xC0 && b <= 0xDF)
            len = 2;
        else if (b >= 0xE0 && b <= 0xEF)
            len = 3;
        else if (b >= 0xF0 && b <= 0xF7)
            len = 4;
        if (len <= 1) { // plain byte, or one that cannot start a sequence
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (i + len > n) { // cut off by the end of the text
            out += static_cast<char>(b);
            break;
        }
        bool valid = true;
        for (int k = 1; k < len; ++k)
            if (!isCont(byteAt(i + k))) {
                valid = false;
                break;
            }
        if (!valid) { // cut short: the lead byte stands for itself
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (len == 2)
            put(out, ((b & 0x1F) << 6) | (byteAt(i + 1) & 0x3F));
        else if (len == 3)
            put(out, ((b & 0x0F) << 12) | ((byteAt(i + 1) & 0x3F) << 6) | (byteAt(i + 2) & 0x3F));
        else
            put(out, 0);
        i += len;
    }
    return out;
}

QString DecodeFileText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

// ---- Paths and files -----------------------------------------------------------------------

QString NativePath(const QString& s)
{
    QString out = s;
    if (QDir::separator() != QLatin1Char('\\'))
        out.replace(QLatin1Char('\\'), QDir::separator());
    return out;
}

QString WithTrailingSeparator(const QString& dir)
{
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QDir::separator()))
        return dir;
    return dir + QDir::separator();
}

QString ExpandEnvVars(const QString& s)
{
    static const QRegularExpression ref(QStringLiteral("%([^%]+)%"));
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString out;
    qsizetype last = 0;
    auto it = ref.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        out += s.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (env.contains(name)) {
            out += env.value(name);
        } else if (name.compare(QLatin1String("APPDATA"), Qt::CaseInsensitive) == 0) {
            out += QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        } else {
            out += m.captured(0);
        }
        last = m.capturedEnd();
    }
    out += s.mid(last);
    return out;
}

QString TempFilePath(const QString& name)
{
    return QFileInfo(QDir::temp().filePath(name)).absoluteFilePath();
}

QString UniqueTempFileName(const QString& extension)
{
    const QDir temp = QDir::temp();
    for (;;) {
        const QString name = QStringLiteral("~%1%2")
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                                 .arg(extension);
        const QString path = QFileInfo(temp.filePath(name)).absoluteFilePath();
        if (!QFileInfo::exists(path))
            return path;
    }
}

QString DocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QDateTime FileDateTime(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() ? fi.lastModified() : QDateTime();
}

namespace {
// The nearest existing ancestor: statfs needs a path that exists.
QString existingAncestor(const QString& path)
{
    QString p = QFileInfo(path).absoluteFilePath();
    while (!p.isEmpty() && !QFileInfo::exists(p)) {
        const QString parent = QFileInfo(p).path();
        if (parent == p)
            break;
        p = parent;
    }
    return p;
}

// Mount points from /proc/self/mountinfo, with their file-system types ("fuse.sshfs").
QString fsTypeFromMountInfo(const QString& canonicalPath)
{
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString best;
    qsizetype bestLen = -1;
    const auto unescape = [](QString m) {
        return m.replace(QLatin1String("\\040"), QLatin1String(" "))
            .replace(QLatin1String("\\011"), QLatin1String("\t"));
    };
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const QStringList parts = line.split(QLatin1Char(' '));
        const qsizetype dash = parts.indexOf(QStringLiteral("-"));
        if (parts.size() < 5 || dash < 0 || dash + 1 >= parts.size())
            continue;
        const QString mountPoint = unescape(parts.at(4));
        const bool covers =
            canonicalPath == mountPoint ||
            canonicalPath.startsWith(mountPoint.endsWith(QLatin1Char('/')) ? mountPoint
                                                                           : mountPoint + QLatin1Char('/'));
        if (covers && mountPoint.size() >= bestLen) {
            bestLen = mountPoint.size();
            best = parts.at(dash + 1);
        }
    }
    return best;
}
} // namespace

QString FileSystemTypeOf(const QString& path)
{
    const QString existing = existingAncestor(path);
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return fsTypeFromMountInfo(canonical.isEmpty() ? existing : canonical);
}

bool IsLocalFileSystemType(const QString& fsType)
{
    static const QStringList remote = {
        QStringLiteral("nfs"),     QStringLiteral("nfs4"),  QStringLiteral("cifs"),
        QStringLiteral("smb3"),    QStringLiteral("smbfs"), QStringLiteral("afs"),
        QStringLiteral("9p"),      QStringLiteral("ceph"),  QStringLiteral("glusterfs"),
        QStringLiteral("davfs"),   QStringLiteral("ncpfs"), QStringLiteral("lustre"),
        QStringLiteral("gfs2"),    QStringLiteral("ocfs2"), QStringLiteral("coda"),
        QStringLiteral("iso9660"), QStringLiteral("udf"), // optical drives are not local either
    };
    static const QStringList remoteFuse = {
        QStringLiteral("sshfs"),      QStringLiteral("rclone"),    QStringLiteral("s3fs"),
        QStringLiteral("gvfsd-fuse"), QStringLiteral("davfs2"),    QStringLiteral("glusterfs"),
        QStringLiteral("cephfs"),     QStringLiteral("ceph-fuse"), QStringLiteral("curlftpfs"),
        QStringLiteral("smbnetfs"),   QStringLiteral("afpfs"),
    };
    const QString t = fsType.toLower();
    if (t.startsWith(QLatin1String("fuse.")))
        return !remoteFuse.contains(t.mid(5));
    return !remote.contains(t);
}

bool IsLocalDrive(const QString& path)
{
    const QString existing = existingAncestor(path);
    struct statfs st
    {
    };
    if (existing.isEmpty() || statfs(QFile::encodeName(existing).constData(), &st) != 0)
        return true; // unknown: treat as local, as the engine's own default would
    switch (static_cast<unsigned long>(st.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x5346414FUL: // AFS
    case 0x01021997UL: // 9P
    case 0x00C36400UL: // Ceph
    case 0x9660UL:     // ISO 9660
    case 0x15013346UL: // UDF
        return false;
    case 0x65735546UL: // FUSE: the subtype tells a network file system from a local one
        return IsLocalFileSystemType(FileSystemTypeOf(existing));
    default:
        return true;
    }
}

void FindFiles(const QString& dir, const QString& subdir, const QString& extensions, QStringList& list)
{
    QStringList exts;
    bool any = false;
    for (const QString& e : extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = e.trimmed();
        if (t == QLatin1String("*.*") || t == QLatin1String("*"))
            any = true;
        else
            exts << (t.startsWith(QLatin1String("*.")) ? t.mid(1)
                     : t.startsWith(QLatin1Char('.'))  ? t
                                                       : QLatin1Char('.') + t)
                        .toLower();
    }
    const QString root = subdir.isEmpty() ? dir : QDir(dir).filePath(subdir);
    // Walk by hand so that directories beginning with "." are skipped with all they hold.
    QStringList pending{root};
    while (!pending.isEmpty()) {
        const QDir d(pending.takeFirst());
        const QFileInfoList entries =
            d.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsLast);
        for (const QFileInfo& fi : entries) {
            if (fi.fileName().startsWith(QLatin1Char('.')))
                continue;
            if (fi.isDir()) {
                if (!fi.isSymLink())
                    pending << fi.absoluteFilePath();
                continue;
            }
            const QString suffix = QLatin1Char('.') + fi.suffix().toLower();
            if (any || exts.contains(suffix))
                list << fi.absoluteFilePath();
        }
    }
}

// ---- Command line --------------------------------------------------------------------------

namespace {
QStringList processArguments()
{
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    return args;
}

QString dashed(const QString& name)
{
    const QString n = name.trimmed().toLower();
    return n.startsWith(QLatin1Char('-')) ? n : QLatin1Char('-') + n;
}
} // namespace

bool SwitchGiven(const QString& names, bool defaultValue, const QStringList& args)
{
    QStringList candidates;
    const QStringList parts = names.split(QLatin1Char(':'));
    for (int i = 0; i < qMin<qsizetype>(2, parts.size()); ++i)
        if (!parts.at(i).trimmed().isEmpty())
            candidates << dashed(parts.at(i));
    for (const QString& arg : args) {
        const QString a = TextBeforeFirst(arg, QStringLiteral("=")).toLower();
        for (const QString& n : candidates) {
            if (a == n || a == n + QLatin1Char('+'))
                return true;
            if (a == n + QLatin1Char('-'))
                return false;
        }
    }
    return defaultValue;
}

bool SwitchGiven(const QString& names, bool defaultValue)
{
    return SwitchGiven(names, defaultValue, processArguments());
}

bool OptionValue(const QString& names, QString& value, const QStringList& args)
{
    const QStringList parts = names.split(QLatin1Char(':'));
    QStringList candidates;
    for (int i = 0; i < qMin<qsizetype>(2, parts.size()); ++i)
        if (!parts.at(i).trimmed().isEmpty())
            candidates << dashed(parts.at(i));
    const bool withDefault =
        parts.size() >= 3 && parts.last().compare(QLatin1String("default"), Qt::CaseInsensitive) == 0;

    if (withDefault && args.size() == 1 && !args.first().contains(QLatin1Char('='))) {
        value = args.first();
        return true;
    }
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (candidates.contains(arg.toLower())) {
            if (i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1Char('-'))) {
                value = args.at(i + 1);
                return true;
            }
            continue;
        }
        if (arg.contains(QLatin1Char('=')) &&
            candidates.contains(TextBeforeFirst(arg, QStringLiteral("=")).toLower())) {
            value = TextAfterFirst(arg, QStringLiteral("="));
            return true;
        }
    }
    return false;
}

bool OptionValue(const QString& names, QString& value)
{
    return OptionValue(names, value, processArguments());
}

bool ParseBool(const QString& s)
{
    const QString l = s.toLower();
    if (l == QLatin1String("false") || l == QLatin1String("n") || l.isEmpty())
        return false;
    if (l == QLatin1String("true") || l == QLatin1String("i") || l == QLatin1String("j") ||
        l == QLatin1String("y"))
        return true;
    throw EQuorvaneError(QStringLiteral("%1 is not valid boolean value (Y,J,I,N,True,False)").arg(s));
}

// ---- Scripts, digest, version --------------------------------------------------------------

int ExpandIncludes(const QString& fileName, QTextStream& out, int level)
{
    if (level > 10)
        throw EQuorvaneError(QStringLiteral("File inclusion level too high (%1)").arg(level));

    // Relative names inside a file resolve against that file's directory; resolving them
    // here keeps the process's current directory untouched.
    const QFileInfo info(fileName);
    const QString path = info.absoluteFilePath();
    const QDir base = info.absoluteDir();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EQuorvaneError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EQuorvaneError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    file.close();

    QString text = DecodeFileText(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    int written = 0;
    for (const QString& line : lines) {
        QString included;
        if (line.left(9).toLower() == QLatin1String("#include ")) {
            included = TrimSet(line.mid(9));
        } else if (line.left(6).toLower() == QLatin1String("input ")) {
            const QString rest = TrimSet(line.mid(6));
            if (rest.endsWith(QLatin1Char(';')))
                included = TrimSet(rest.left(rest.size() - 1));
        }
        if (included.isEmpty()) {
            out << line << "\r\n";
            ++written;
            continue;
        }
        const QString name = QFileInfo(base, NativePath(included)).absoluteFilePath();
        out << "/* inclusion from " << name << " follows */\r\n";
        ++written;
        written += ExpandIncludes(name, out, level + 1);
        out << "/* End of inclusion from " << name << "  */\r\n";
        ++written;
    }
    return written;
}

void ScrambleBuffer(char* buffer, int length, const QByteArray& key)
{
    quint32 word = 0;
    for (int i = 0; i < 4 && i < key.size(); ++i)
        word |= quint32(static_cast<unsigned char>(key.at(i))) << (8 * i);
    for (int i = 0; i + 4 <= length; i += 4) {
        for (int k = 0; k < 4; ++k)
            buffer[i + k] =
                static_cast<char>(static_cast<unsigned char>(buffer[i + k]) ^ ((word >> (8 * k)) & 0xFF));
    }
}

void ScrambleBuffer(QByteArray& buffer, const QByteArray& key)
{
    while (buffer.size() % 4 != 0)
        buffer.append('\0');
    ScrambleBuffer(buffer.data(), static_cast<int>(buffer.size()), key);
}

QString Md5Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString Md5Hex(const QString& s)
{
    return Md5Hex(s.toUtf8());
}

QString VersionInfoValue(const QString& name)
{
    static const QList<QPair<QString, QString>> record = {
        {QStringLiteral("FileVersion"), QStringLiteral(QUORVANE_FILE_VERSION)},
        {QStringLiteral("ProductVersion"), QStringLiteral(QUORVANE_PRODUCT_VERSION)},
        {QStringLiteral("ProductName"), QStringLiteral(QUORVANE_PRODUCT_NAME)},
        {QStringLiteral("FileDescription"), QStringLiteral(QUORVANE_FILE_DESCRIPTION)},
        {QStringLiteral("LegalCopyright"), QStringLiteral(QUORVANE_LEGAL_COPYRIGHT)},
        {QStringLiteral("CompanyName"), QStringLiteral(QUORVANE_COMPANY_NAME)},
    };
    for (const auto& [key, value] : record)
        if (key == name)
            return value;
    return {};
}

// ---- File-type registration ----------------------------------------------------------------

namespace {
QString g_registrationDir;

QString slug(const QString& typeName)
{
    QString s = typeName.toLower();
    s.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    while (s.startsWith(QLatin1Char('-')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('-')))
        s.chop(1);
    return s.isEmpty() ? QStringLiteral("type") : s;
}

QString mimePackagePath(const QString& typeName)
{
    return RegistrationDataDir() + QStringLiteral("/mime/packages/%1.xml").arg(slug(typeName));
}

struct MimePackage
{
    QString comment;
    QStringList globs;
    QString icon;
};

MimePackage readPackage(const QString& path)
{
    MimePackage p;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return p;
    QXmlStreamReader xml(&f);
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("comment"))
                p.comment = xml.readElementText();
            else if (xml.name() == QLatin1String("glob"))
                p.globs << xml.attributes().value(QLatin1String("pattern")).toString();
            else if (xml.name() == QLatin1String("icon"))
                p.icon = xml.attributes().value(QLatin1String("name")).toString();
        } else {
            xml.readNext();
        }
        if (xml.hasError())
            break;
    }
    return p;
}

bool writePackage(const QString& typeName, const MimePackage& p)
{
    const QString path = mimePackagePath(typeName);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter xml(&f);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("mime-info"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    xml.writeStartElement(QStringLiteral("mime-type"));
    xml.writeAttribute(QStringLiteral("type"), MimeTypeForTypeName(typeName));
    xml.writeTextElement(QStringLiteral("comment"), p.comment.isEmpty() ? typeName : p.comment);
    if (!p.icon.isEmpty()) {
        xml.writeEmptyElement(QStringLiteral("icon"));
        xml.writeAttribute(QStringLiteral("name"), p.icon);
    }
    for (const QString& g : p.globs) {
        xml.writeEmptyElement(QStringLiteral("glob"));
        xml.writeAttribute(QStringLiteral("pattern"), g);
        xml.writeAttribute(QStringLiteral("case-sensitive"), QStringLiteral("true"));
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return !xml.hasError() && f.commit();
}

// Desktop entries quote arguments with double quotes; %f is the opened file.
QString desktopExec(QString command)
{
    command.replace(QLatin1String("\"%1\""), QLatin1String("%f"));
    command.replace(QLatin1String("%1"), QLatin1String("%f"));
    return command;
}
} // namespace

void SetRegistrationDataDir(const QString& dir)
{
    g_registrationDir = dir;
}

QString RegistrationDataDir()
{
    if (!g_registrationDir.isEmpty())
        return g_registrationDir;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString MimeTypeForTypeName(const QString& typeName)
{
    return QStringLiteral("application/x-") + slug(typeName);
}

bool RegisterFileType(const QString& ext, const QString& typeName)
{
    if (ext.isEmpty() || typeName.isEmpty())
        return false;
    MimePackage p = readPackage(mimePackagePath(typeName));
    p.comment = typeName;
    const QString glob = QLatin1Char('*') + (ext.startsWith(QLatin1Char('.')) ? ext : QLatin1Char('.') + ext);
    if (!p.globs.contains(glob))
        p.globs << glob;
    return writePackage(typeName, p);
}

bool RegisterFileIcon(const QString& typeName, const QString& icon)
{
    if (typeName.isEmpty())
        return false;
    MimePackage p = readPackage(mimePackagePath(typeName));
    // "path,index" names an icon inside a program; here the icon is named by file or theme.
    p.icon = TextBeforeLast(icon, QStringLiteral(","));
    return writePackage(typeName, p);
}

bool RegisterShellVerb(const QString& typeName, const QString& verb, const QString& caption,
                       const QString& command)
{
    if (typeName.isEmpty() || verb.isEmpty() || command.isEmpty())
        return false;
    const QString appsDir = RegistrationDataDir() + QStringLiteral("/applications");
    if (!QDir().mkpath(appsDir))
        return false;
    const QString entryName = QStringLiteral("%1-%2.desktop").arg(slug(typeName), slug(verb));
    QSaveFile entry(appsDir + QLatin1Char('/') + entryName);
    if (!entry.open(QIODevice::WriteOnly))
        return false;
    QTextStream ts(&entry);
    ts << "[Desktop Entry]\n"
       << "Type=Application\n"
       << "Name=" << caption << "\n"
       << "Exec=" << desktopExec(command) << "\n"
       << "MimeType=" << MimeTypeForTypeName(typeName) << ";\n"
       << "NoDisplay=true\n";
    ts.flush();
    if (!entry.commit())
        return false;

    // The default verb: this entry opens the type.
    const QString listPath = appsDir + QStringLiteral("/mimeapps.list");
    QStringList lines;
    QFile in(listPath);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly))
            return false;
        lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
        in.close();
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    const QString key = MimeTypeForTypeName(typeName) + QLatin1Char('=');
    qsizetype section = lines.indexOf(QStringLiteral("[Default Applications]"));
    if (section < 0) {
        lines << QStringLiteral("[Default Applications]");
        section = lines.size() - 1;
    }
    qsizetype at = section + 1;
    bool replaced = false;
    for (; at < lines.size() && !lines.at(at).startsWith(QLatin1Char('[')); ++at)
        if (lines.at(at).startsWith(key)) {
            lines[at] = key + entryName;
            replaced = true;
            break;
        }
    if (!replaced)
        lines.insert(at, key + entryName);
    QSaveFile out(listPath);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return out.commit();
}
