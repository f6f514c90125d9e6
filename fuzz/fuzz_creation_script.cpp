// The creation script parser: a script's lines cut into statements, each statement's text and
// the table a "recreate_table" statement names; and the scramble of a script file.
#include "base/TextRoutines.h"
#include "fuzz/FuzzEnv.h"
#include "store/CreateDB.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = InputBytes(data, size);
    FUZZ_CHECK(CreateDB::ScrambleScript(CreateDB::ScrambleScript(bytes)) == bytes);

    QString text = DecodeFileText(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));

    for (const QStringList& statement : CreationScriptParser::Parse(lines)) {
        // A statement holds something, and no line of it is empty or one blank.
        for (const QString& line : statement)
            FUZZ_CHECK(!line.isEmpty() && line != QLatin1String(" "));
        const QString statementText = StatementText(statement);
        FUZZ_CHECK(!statementText.trimmed().isEmpty());
        const QString table = RecreateTableName(statementText);
        FUZZ_CHECK(table.isEmpty() || statementText.contains(table));
    }
    return 0;
}
