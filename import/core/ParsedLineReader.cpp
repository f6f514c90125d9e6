/*
 * Parses the lines of a relation file ahead of the caller on worker threads and gives the results
 * back in the order of the lines. The constructor starts the first batches; Next hands out the
 * lines of the front batch and starts one more at the back whenever it moves on. Reading from the
 * source is chained from batch to batch through m_lastRead, while the parsing after it may
 * overlap. Stop ends the reading ahead and tells how far the source was read.
 */
#include "import/core/ParsedLineReader.h"

#include "import/core/RelationFile.h"
#include "import/core/RelationInserter.h"

#include <QScopeGuard>
#include <QThread>
#include <QtEndian>
#include <stdexcept>

using namespace RelationFile;

// The bytes are read high end first, so that comparing high and then low gives the same order as
// comparing the 32 digits. A byte 0xa7 becomes the digits a and 7. The digest must hold 16 bytes.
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

ParsedLineReader::ParsedLineReader(std::function<QString(int)> lineAt, int count, int batch, int threads)
    : m_lineAt(std::move(lineAt)), m_count(count), m_batch(qMax(batch, 1)),
      m_threads(size_t(threads > 0 ? threads : qBound(1, QThread::idealThreadCount() - 1, 3)))
{
    // With 10000 lines and batches of 8192, the first call takes 8192 lines, the second 1808, and
    // a third finds nothing left and returns.
    for (size_t k = 0; k < m_threads; ++k)
        readAhead();
}

ParsedLineReader::~ParsedLineReader()
{
    // The workers reach m_lineAt through this object, so they must end before its members go. A
    // batch whose get() raised in Next is still queued but has no state, hence the question to
    // valid().
    for (std::future<std::vector<ParsedLine>>& ahead : m_ahead)
        if (ahead.valid())
            ahead.wait();
}

void ParsedLineReader::Parse(const QString& line, ParsedLine& parsed)
{
    parsed.line = line;
    QString text = line;
    Fields fields;
    SplitInPlace(text, fields);
    const bool comment = IsComment(fields);
    // A comment with too few fields counts as a comment, not as a short line.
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

void ParsedLineReader::readAhead(std::vector<ParsedLine> spent)
{
    if (m_read >= m_count)
        return;
    const int first = m_read;
    const int n = qMin(m_batch, m_count - first);
    m_read += n;
    std::promise<void> read;
    // The batch takes the signal of the one before it and leaves its own for the one after. The
    // first batch finds none, which is why the worker asks valid() before it waits.
    std::shared_future<void> before = std::exchange(m_lastRead, read.get_future().share());
    // The batch gone through is freed on the worker, where its strings were made.
    m_ahead.push_back(
        std::async(std::launch::async, [this, first, n, before = std::move(before), read = std::move(read),
                                        spent = std::move(spent)]() mutable {
            std::vector<ParsedLine>().swap(spent);
            std::vector<QString> texts(static_cast<size_t>(n));
            {
                // The next batch may read once this one has, also when reading failed.
                const auto done = qScopeGuard([&read] { read.set_value(); });
                if (before.valid())
                    before.wait();
                for (int i = 0; i < n; ++i)
                    texts[size_t(i)] = m_lineAt(first + i);
            }
            std::vector<ParsedLine> lines(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                Parse(texts[size_t(i)], lines[size_t(i)]);
            return lines;
        }));
}

// The reference points into m_current and holds until a later call moves on to another batch or
// Stop clears it. An exception raised on the worker comes out of get() here.
const ParsedLine& ParsedLineReader::Next()
{
    if (m_taken >= m_current.size()) {
        if (m_ahead.empty())
            throw std::out_of_range("no line after the last");
        std::vector<ParsedLine> spent = std::move(m_current);
        m_current = m_ahead.front().get();
        m_ahead.pop_front();
        m_taken = 0;
        // The next batch is parsed while this one is gone through.
        if (!m_stopped)
            readAhead(std::move(spent));
    }
    return m_current[m_taken++];
}

// With 100000 lines, batches of 8192 and 3 threads, the first Next brings the batches handed out
// to four, so Stop then returns 32768.
int ParsedLineReader::Stop(int& headers)
{
    if (m_stopped)
        return m_read;
    // Set before the waiting, so that a second call after a failure returns the position and does
    // not raise again.
    m_stopped = true;
    const auto countHeaders = [&headers](const std::vector<ParsedLine>& lines, size_t from) {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].kind == ParsedLine::Kind::Header)
                ++headers;
    };
    countHeaders(m_current, m_taken);
    m_current.clear();
    m_taken = 0;
    // Every batch in the making is waited for; the first failure among them is raised.
    std::exception_ptr failure;
    for (std::future<std::vector<ParsedLine>>& ahead : m_ahead) {
        try {
            countHeaders(ahead.get(), 0);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    m_ahead.clear();
    if (failure)
        std::rethrow_exception(failure);
    return m_read;
}
