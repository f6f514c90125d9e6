/*
 * Registers file types with the desktop by writing MIME packages and desktop entries below one
 * data directory. File names and MIME types come from slug, so calls with the same type name meet
 * in the same package file. RegisterFileType and RegisterFileIcon read that package, change their
 * part and write it back whole, which lets them run in either order. RegisterShellVerb writes a
 * desktop entry and then makes it the default in mimeapps.list. Failures to write are reported by
 * returning false.
 */
#include "base/FileTypeRegistration.h"

#include "base/TextRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {
// Consulted on each call of RegistrationDataDir; empty selects the user's data location.
QString g_registrationDir;

QString slug(const QString& typeName)
{
    QString s = typeName.toLower();
    // A run of other characters becomes one hyphen, and hyphens at the ends go: "My File (X)"
    // gives "my-file-x". The fallback below keeps file names and MIME types from having an empty
    // part when nothing is left.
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
    // A package that doesn't exist yet reads as an empty one, which the callers then fill.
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
    // Comes directly after the start element so that the namespace is declared on mime-info
    // itself.
    xml.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    xml.writeStartElement(QStringLiteral("mime-type"));
    xml.writeAttribute(QStringLiteral("type"), MimeTypeForTypeName(typeName));
    // RegisterFileIcon may run before RegisterFileType, when no comment is stored yet; the type
    // name then stands in.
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
    // After an XML error commit isn't reached, and the old package stays in place.
    return !xml.hasError() && f.commit();
}

// Desktop entries quote arguments with double quotes; %f is the opened file.
QString desktopExec(QString command)
{
    // The quoted form goes first: replacing the bare %1 at once would leave %f inside quotes,
    // where field codes don't belong. prog "%1" becomes prog %f.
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
    // "abc" and ".abc" both give "*.abc", so registering an extension again adds no second glob.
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
    // Type and verb form the name, so another call with the same pair replaces the entry.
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
    // QTextStream keeps text in its own buffer; without the flush, commit could store an
    // incomplete file.
    ts.flush();
    if (!entry.commit())
        return false;

    // The default verb: this entry opens the type.
    const QString listPath = appsDir + QStringLiteral("/mimeapps.list");
    QStringList lines;
    QFile in(listPath);
    if (in.exists()) {
        // Giving up here keeps existing associations from being replaced by a list that holds just
        // this one.
        if (!in.open(QIODevice::ReadOnly))
            return false;
        lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
        in.close();
        // Writing adds one line break at the end, so the empty lines there are dropped first.
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    // The "=" keeps application/x-foo from matching application/x-foo-bar.
    const QString key = MimeTypeForTypeName(typeName) + QLatin1Char('=');
    qsizetype section = lines.indexOf(QStringLiteral("[Default Applications]"));
    if (section < 0) {
        lines << QStringLiteral("[Default Applications]");
        section = lines.size() - 1;
    }
    qsizetype at = section + 1;
    bool replaced = false;
    // Stops at a match, the next section or the end. With the section at 0, other entries at 1 and
    // 2 and the next header at 3, at ends as 3, and the insert puts the new line before that
    // header.
    for (; at < lines.size() && !lines.at(at).startsWith(QLatin1Char('[')); ++at)
        if (lines.at(at).startsWith(key)) {
            // The verb registered last for a type becomes its default.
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
