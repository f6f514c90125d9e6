// The configuration file and the include expander. An input is up to eight files, f0 to f7,
// separated by lines "@@"; f0 is expanded with its includes and read as the configuration
// twice: the first read may rewrite the block size keys, the second must find them in step.
#include "base/Configuration.h"
#include "base/IncludeExpander.h"
#include "base/QuorvaneErrors.h"
#include "fuzz/FuzzEnv.h"

#include <QTextStream>
#include <cstddef>
#include <cstdint>

namespace {

constexpr int kMaxFiles = 8;

// An include line naming anything but a file beside f0 would read outside the directory.
bool IncludesStayInside(const QByteArray& bytes)
{
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray lower = line.toLower();
        if ((lower.startsWith("#include ") || lower.startsWith("input ")) &&
            (line.contains('/') || line.contains('\\')))
            return false;
    }
    return true;
}

bool SameValues(const Configuration& a, const Configuration& b)
{
    return a.PDOXUSRLocation == b.PDOXUSRLocation && a.DefaultDatabase == b.DefaultDatabase &&
           a.TooManyRelations == b.TooManyRelations && a.MouseWheelMult == b.MouseWheelMult &&
           a.StatusBarOnPageTop == b.StatusBarOnPageTop && a.AutoCloseImporter == b.AutoCloseImporter &&
           a.MaxExportedNodeSize == b.MaxExportedNodeSize && a.MaxImpactSize == b.MaxImpactSize &&
           a.MaxRowsToClipBoard == b.MaxRowsToClipBoard && a.ExternalEditor == b.ExternalEditor &&
           a.MaxNumberOfRelations == b.MaxNumberOfRelations && a.DBBlockSize == b.DBBlockSize &&
           a.lines == b.lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = InputBytes(data, size);
    if (!IncludesStayInside(bytes))
        return -1; // not added to the corpus
    FuzzEnv& env = FuzzEnv::Get();
    QList<QByteArray> parts;
    qsizetype start = 0;
    while (parts.size() < kMaxFiles - 1) {
        const qsizetype at = bytes.indexOf("\n@@\n", start);
        if (at < 0)
            break;
        parts.append(bytes.mid(start, at + 1 - start));
        start = at + 4;
    }
    parts.append(bytes.mid(start));
    for (int i = 0; i < kMaxFiles; ++i) {
        const QString name = QStringLiteral("f%1").arg(i);
        if (i < parts.size())
            env.WriteFile(name, parts.at(i));
        else
            QFile::remove(env.Path(name));
    }
    const QString main = env.Path(QStringLiteral("f0"));

    QString expanded;
    QTextStream out(&expanded);
    try {
        const int written = ExpandIncludes(main, out, 0);
        out.flush();
        FUZZ_CHECK(written >= 0 && expanded.count(QLatin1String("\r\n")) >= written);
    } catch (const EQuorvaneError&) {
    }

    try {
        const Configuration first = Configuration::Load(main);
        const Configuration second = Configuration::Load(main);
        const Configuration third = Configuration::Load(main);
        FUZZ_CHECK(first.lines == second.lines);
        FUZZ_CHECK(SameValues(second, third));
        FUZZ_CHECK(Configuration::RoomOfBlockSize(second.DBBlockSize) == second.MaxNumberOfRelations);
    } catch (const EQuorvaneError&) {
    }
    return 0;
}
