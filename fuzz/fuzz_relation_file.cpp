// The relation file reader: a file's bytes are refused or decoded and cut into lines, every
// line is split into fields and judged, and the lines are sorted and freed of repetitions as
// the import does.
#include "base/QuorvaneErrors.h"
#include "fuzz/FuzzEnv.h"
#include "import/core/RelationFile.h"
#include "import/core/RelationImporter.h"

#include <cstddef>
#include <cstdint>

using namespace RelationFile;

// The line goes through both splitters, the one that returns a list and the one that fills Fields,
// and everything asked of the two results must agree.
static void CheckLine(const QString& line)
{
    const QStringList list = SplitLine(line);
    // SplitInPlace gets a copy of its own, which lives as long as the fields that are read as
    // views below.
    QString text = line;
    Fields fields;
    SplitInPlace(text, fields);
    FUZZ_CHECK(list.size() == fields.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        FUZZ_CHECK(list.at(i) == fields.at(i));
        FUZZ_CHECK(!fields.at(i).contains(QLatin1Char(';')));
    }
    FUZZ_CHECK(IsHeader(list) == IsHeader(fields));
    FUZZ_CHECK(IsComment(list) == IsComment(fields));
    FUZZ_CHECK(ProducesDerivedLines(list) == ProducesDerivedLines(fields));
    for (const QStringView field : fields) {
        const QString word = Word(field);
        // Word must be idempotent: taking the word of a word changes nothing, and no blanks are
        // left for TrimView to cut.
        FUZZ_CHECK(Word(word) == word);
        FUZZ_CHECK(TrimView(word).size() == word.size());
        // Either answer is acceptable, so it is not looked at; the call only has to return for
        // whatever field it is given.
        IsValidName(field);
    }
    if (ProducesDerivedLines(fields)) {
        // at() needs both fields to exist, so they are read only for a line that
        // ProducesDerivedLines accepts.
        const QStringList derived = DerivedLines(list.at(BaseName), list.at(TargetName));
        for (const QString& d : derived)
            FUZZ_CHECK(d.endsWith(QLatin1String(";\r\n")));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzEnv::Get().WriteFile(QStringLiteral("input.csv"), InputBytes(data, size));
    QStringList lines;
    try {
        lines = RelationImporter::ReadLines(path);
    } catch (const EQuorvaneError&) {
        // A refused file is a valid outcome and leaves nothing to sort.
        return 0;
    }
    for (const QString& line : lines) {
        FUZZ_CHECK(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')));
        CheckLine(line);
    }

    SortLines(lines);
    for (qsizetype i = 1; i < lines.size(); ++i)
        FUZZ_CHECK(lines.at(i - 1).compare(lines.at(i), Qt::CaseInsensitive) <= 0);
    // Sorting a sorted list must not move anything. The comparison is exact, so it also catches
    // lines that differ only in case changing places.
    QStringList again = lines;
    SortLines(again);
    FUZZ_CHECK(again == lines);
    const qsizetype before = lines.size();
    const int removed = RemoveRepeatedLines(lines);
    // The count returned must match the shrinkage: five lines with two removed leave three.
    FUZZ_CHECK(removed >= 0 && lines.size() == before - removed);
    return 0;
}
