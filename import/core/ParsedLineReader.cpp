#include "import/core/ParsedLineReader.h"

#include "import/core/RelationFile.h"
#include "import/core/RelationInserter.h"

#include <QtEndian>

using namespace RelationFile;

AutoHashKey AutoHashKey::Of(const QByteArray& digest)
{
    AutoHashKey key;
    const uchar* d = reinterpret_cast<const uchar*>(digest.constData());
    key.high = qFromBigEndian<quint64>(d);
    key.low = qFromBigEndian<quint64>(d + 8);
    static constexpr char kDigits[] = "0123456789abcdef";
    for (size_t k = 0; k < 16; ++k) {
        key.hex[2 * k] = kDigits[d[k] >> 4];
        key.hex[2 * k + 1] = kDigits[d[k] & 15];
    }
    return key;
}

ParsedLineReader::ParsedLineReader(std::function<QString(int)> lineAt, int count, int batch)
    : m_lineAt(std::move(lineAt)), m_count(count), m_batch(qMax(batch, 1))
{
    readAhead();
}

ParsedLineReader::~ParsedLineReader()
{
    if (m_ahead.valid())
        m_ahead.wait();
}

void ParsedLineReader::Parse(const QString& line, ParsedLine& parsed)
{
    parsed.line = line;
    QString text = line;
    Fields fields;
    SplitInPlace(text, fields);
    const bool comment = IsComment(fields);
    if (comment || fields.size() < MinFields) {
        parsed.kind = comment ? ParsedLine::Kind::Comment : ParsedLine::Kind::Short;
        return;
    }
    if (IsHeader(fields)) {
        parsed.kind = ParsedLine::Kind::Header;
        return;
    }
    parsed.kind = ParsedLine::Kind::Record;
    parsed.baseType = Word(fields.at(BaseType));
    if (ProducesDerivedLines(fields))
        parsed.derivedLines = DerivedLines(fields.at(BaseName).toString(), fields.at(TargetName).toString());
    parsed.baseName = TrimView(fields.at(BaseName)).toString();
    parsed.baseNameValid = IsValidName(parsed.baseName);
    parsed.relation = Word(fields.at(RelationWord));
    parsed.targetType = Word(fields.at(TargetType));
    parsed.targetName = TrimView(fields.at(TargetName)).toString();
    parsed.targetNameValid = IsValidName(parsed.targetName);
    if (!parsed.targetNameValid)
        parsed.targetField = fields.at(TargetName).toString();
    if (fields.size() > MinFields)
        parsed.description = TrimView(fields.at(TargetDescr)).toString();
    if (parsed.baseNameValid && parsed.targetNameValid)
        parsed.hash = AutoHashKey::Of(RelationInserter::AutoHashDigest(
            parsed.baseType, parsed.baseName, parsed.relation, parsed.targetType, parsed.targetName));
}

void ParsedLineReader::readAhead()
{
    if (m_read >= m_count)
        return;
    const int first = m_read;
    const int n = qMin(m_batch, m_count - first);
    m_read += n;
    m_ahead = std::async(std::launch::async, [this, first, n] {
        std::vector<ParsedLine> lines(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            Parse(m_lineAt(first + i), lines[size_t(i)]);
        return lines;
    });
}

const ParsedLine& ParsedLineReader::Next()
{
    if (m_taken >= m_current.size()) {
        m_current = m_ahead.get();
        m_taken = 0;
        // The next batch is parsed while this one is gone through.
        if (!m_stopped)
            readAhead();
    }
    return m_current[m_taken++];
}

int ParsedLineReader::Stop(int& headers)
{
    if (m_stopped)
        return m_read;
    m_stopped = true;
    const auto countHeaders = [&headers](const std::vector<ParsedLine>& lines, size_t from) {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].kind == ParsedLine::Kind::Header)
                ++headers;
    };
    countHeaders(m_current, m_taken);
    m_current.clear();
    m_taken = 0;
    if (m_ahead.valid())
        countHeaders(m_ahead.get(), 0);
    return m_read;
}
