// The label line parsers: every line of a label file read as a row of either page, in the SQL
// form and in the CSV form.
#include "base/QuorvaneErrors.h"
#include "base/TextRoutines.h"
#include "fuzz/FuzzEnv.h"
#include "import/core/LabelMaintenance.h"

#include <cstddef>
#include <cstdint>

using Page = LabelMaintenance::Page;

// A line the parser declines ends the check at once, since most input is no insert statement. Only
// an accepted line has to meet the conditions that follow.
static void CheckSql(const QString& line, Page page)
{
    const auto parsed = LabelMaintenance::ParseInsert(line, page);
    if (!parsed)
        return;
    FUZZ_CHECK(!parsed->columns.isEmpty());
    FUZZ_CHECK(parsed->columns.size() == parsed->values.size());
    // The removal runs on a temporary copy and returns how many entries it dropped, so zero means
    // that no column is named twice.
    FUZZ_CHECK(QStringList(parsed->columns).removeDuplicates() == 0);
    // A string value written back as a literal reads as itself.
    const QString table = page == Page::Types ? QStringLiteral("Type_Code") : QStringLiteral("Relation_Code");
    for (qsizetype i = 0; i < parsed->values.size(); ++i) {
        const QVariant& value = parsed->values.at(i);
        if (value.typeId() != QMetaType::QString)
            continue;
        // Each string value is put alone into a one-column insert, so a failure points to the
        // quoting of that value and not to its neighbours.
        const QString again =
            QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(table, parsed->columns.at(i), LabelMaintenance::SqlLiteral(value.toString()));
        const auto reparsed = LabelMaintenance::ParseInsert(again, page);
        FUZZ_CHECK(reparsed && reparsed->values.size() == 1 && reparsed->values.first() == value);
    }
}

// Refusing the line with EQuorvaneError is an accepted outcome. Another kind of exception is not
// caught here and ends the run as a failure.
static void CheckCsv(const QString& line, Page page)
{
    try {
        const QVariantList values = LabelMaintenance::CsvLabelValues(line, page);
        // A row of the types page has six values and one of the relations page three, whatever the
        // line held.
        FUZZ_CHECK(values.size() == (page == Page::Types ? 6 : 3));
        for (const QVariant& value : values)
            if (value.typeId() == QMetaType::QString)
                FUZZ_CHECK(!value.toString().contains(QLatin1Char(';')));
    } catch (const EQuorvaneError&) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString text = DecodeFileText(InputBytes(data, size));
    // "a\r\nb" becomes "a\n\nb", and the empty part between the two line feeds is skipped by the
    // split.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        for (const Page page : {Page::Types, Page::Relations}) {
            CheckSql(line, page);
            CheckCsv(line, page);
        }
    }
    return 0;
}
