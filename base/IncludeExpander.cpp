#include "base/IncludeExpander.h"

#include "base/Paths.h"
#include "base/QuorvaneErrors.h"
#include "base/TextRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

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
