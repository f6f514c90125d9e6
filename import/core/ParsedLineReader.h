#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <deque>
#include <functional>
#include <future>
#include <vector>

// The AutoHash of a record as two numbers (its order) and as the 32 digits stored.
struct AutoHashKey
{
    quint64 high = 0;
    quint64 low = 0;
    std::array<char, 32> hex{};
    // Of the 16 bytes of an MD5 digest.
    static AutoHashKey Of(const QByteArray& digest);
};

// What can be known of one line of a relation file without the repository: its kind and, for
// a record, its words upper-cased, its names trimmed and judged, and its AutoHash.
struct ParsedLine
{
    enum class Kind
    {
        Short, // fewer fields than a record has
        Comment,
        Header,
        Record
    };
    Kind kind = Kind::Short;
    QString line; // as read
    QString baseType;
    QString baseName;
    QString relation;
    QString targetType;
    QString targetName;
    QString targetField; // the target field as written, when the name is not valid
    QString description; // empty: no value
    bool baseNameValid = false;
    bool targetNameValid = false;
    QStringList derivedLines; // of a TEST record naming a class and a function
    AutoHashKey hash;         // when both names are valid
};

// Reads the lines of a file a batch at a time and parses the batches on worker threads while
// the caller goes through the batch before: the caller's work per line (codes, rows, the
// errors file) keeps the lines' order, and only this reading ahead runs beside it. The
// line source is called on the workers, for the lines in order, one batch after the other;
// the parses of several batches run at once (threads of them, by default one fewer than the
// machine's cores, at least one and at most three).
class ParsedLineReader
{
public:
    ParsedLineReader(std::function<QString(int)> lineAt, int count, int batch = 8192, int threads = 0);
    ~ParsedLineReader(); // waits for the batch being read
    ParsedLineReader(const ParsedLineReader&) = delete;
    ParsedLineReader& operator=(const ParsedLineReader&) = delete;

    // The next line in order (at most count of them).
    const ParsedLine& Next();
    // The line that many after the one Next gave last, when it is parsed already (else null).
    const ParsedLine* Ahead(size_t distance) const
    {
        const size_t at = m_taken - 1 + distance;
        return m_taken > 0 && at < m_current.size() ? &m_current[at] : nullptr;
    }
    // Ends the reading ahead: the position of the first line not read from the source, and
    // the header lines among those read but not taken by Next (added to headers). A second
    // call adds nothing.
    int Stop(int& headers);

    // The parse of one line.
    static void Parse(const QString& line, ParsedLine& parsed);

private:
    void readAhead(std::vector<ParsedLine> spent = {});

    std::function<QString(int)> m_lineAt;
    int m_count;
    int m_batch;
    size_t m_threads;
    int m_read = 0; // lines handed to a batch
    bool m_stopped = false;
    std::vector<ParsedLine> m_current;
    size_t m_taken = 0;
    // The batches in the making, in line order; each reads its lines once the one before it
    // has read its own.
    std::deque<std::future<std::vector<ParsedLine>>> m_ahead;
    std::shared_future<void> m_lastRead;
};
