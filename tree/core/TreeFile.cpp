#include "tree/core/TreeFile.h"

#include "base/FileWriter.h"
#include "base/QuorvaneErrors.h"
#include "base/TextRoutines.h"
#include "tree/core/RelationTree.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <vector>

QString TTreeFile::DefaultPath()
{
    return QDir::current().absoluteFilePath(QStringLiteral("lotusz.txt"));
}

QString TTreeFile::InvalidLevelMessage(int level, const QString& caption)
{
    return QStringLiteral("Invalid level (%1) for item \"%2\"").arg(QString::number(level), caption);
}

void TTreeFile::Save(const TRelationTree& tree, const QString& path)
{
    // Written aside and renamed: a failing disk never leaves half a tree in place of the last.
    WriteTextFile(path, tree.TreeText());
}

int TTreeFile::Load(TRelationTree& tree, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EQuorvaneError(
            QStringLiteral("Cannot open %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EQuorvaneError(
            QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    // An older tree file is single-byte text of the Windows code page.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = FromWindows1252(bytes);

    tree.Clear();
    // The last node read at each level: the parent of a line one level deeper.
    std::vector<TTreeNode*> last;
    int added = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).mid(pos, end - pos);
        pos = end + 1;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        qsizetype level = 0;
        while (level < line.size() && (line[level] == QLatin1Char('\t') || line[level] == QLatin1Char(' ')))
            ++level;
        const QString caption = line.mid(level).toString();
        if (added == 0)
            level = 0; // the first line is a root however it is indented
        if (level > static_cast<qsizetype>(last.size()))
            throw EQuorvaneError(InvalidLevelMessage(static_cast<int>(level), caption));
        TTreeNode* parent = level == 0 ? nullptr : last[static_cast<size_t>(level - 1)];
        last.resize(static_cast<size_t>(level));
        last.push_back(tree.AddCaptionNode(parent, caption));
        ++added;
    }
    return added;
}
