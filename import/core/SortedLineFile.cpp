#include "import/core/SortedLineFile.h"

#include "base/OwnedTempFiles.h"
#include "base/Paths.h"
#include "base/ProgressSink.h"
#include "base/QuorvaneErrors.h"
#include "import/core/RelationFile.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <queue>
#include <utility>
#include <vector>

namespace {

constexpr qint64 kBlock = 1024 * 1024;
// Runs sorted and written at a time, at most.
constexpr int kRunWorkers = 3;

// Reads a file in pieces that end just after a line end byte, or at the end of the file, so
// that no character straddles two pieces. A NUL byte anywhere refuses the file.
class PieceReader
{
public:
    PieceReader(QFile& file, const QString& path) : m_file(file), m_path(path) {}
    bool Next(QByteArray& piece)
    {
        for (;;) {
            if (m_eof) {
                if (m_buf.isEmpty())
                    return false;
                piece = std::move(m_buf);
                m_buf = QByteArray();
                return true;
            }
            const qsizetype old = m_buf.size();
            m_buf.resize(old + kBlock);
            const qint64 got = m_file.read(m_buf.data() + old, kBlock);
            if (got < 0)
                throw EQuorvaneError(QStringLiteral("Cannot read %1: %2").arg(m_path, m_file.errorString()));
            m_buf.resize(old + qsizetype(got));
            if (got == 0) {
                m_eof = true;
                continue;
            }
            if (std::memchr(m_buf.constData() + old, 0, size_t(got)) != nullptr)
                throw EQuorvaneError(SortedLineFile::NotTextMessage(m_path));
            for (qsizetype k = m_buf.size() - 1; k >= old; --k) {
                const char c = m_buf.at(k);
                if (c == '\n' || c == '\r') {
                    piece = m_buf.left(k + 1);
                    m_buf.remove(0, k + 1);
                    return true;
                }
            }
        }
    }

private:
    QFile& m_file;
    QString m_path;
    QByteArray m_buf;
    bool m_eof = false;
};

// Decodes the pieces of a file as one decoding of the whole file would: only the first may
// lose a byte order mark.
class PieceDecoder
{
public:
    explicit PieceDecoder(bool latin1) : m_latin1(latin1) {}
    QString Decode(const QByteArray& piece)
    {
        if (m_latin1)
            return QString::fromLatin1(piece);
        QString text = m_first ? m_utf8.decode(piece) : m_utf8Inner.decode(piece);
        m_first = false;
        m_error = m_error || m_utf8.hasError() || m_utf8Inner.hasError();
        return text;
    }
    bool HasError() const { return m_error; }

private:
    bool m_latin1;
    bool m_first = true;
    bool m_error = false;
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QStringDecoder m_utf8Inner{QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};

// Splits decoded pieces into lines at CR LF, LF or CR, a CR LF pair also across two pieces.
class LineSplitter
{
public:
    template <typename Take> void Split(const QString& text, Take&& take)
    {
        qsizetype start = 0;
        const qsizetype n = text.size();
        if (m_skipLF && n > 0 && text.at(0) == QLatin1Char('\n'))
            start = 1;
        m_skipLF = false;
        for (qsizetype i = start; i < n; ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                take(text.mid(start, i - start));
                if (c == QLatin1Char('\r')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                        ++i;
                    else if (i + 1 == n)
                        m_skipLF = true;
                }
                start = i + 1;
            }
        }
        if (start < n)
            take(text.mid(start));
    }

private:
    bool m_skipLF = false;
};

// Writes lines, one UTF-8 line per LF, through a buffer of its own.
class LineWriter
{
public:
    explicit LineWriter(const QString& path) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EQuorvaneError(QStringLiteral("Cannot write %1: %2").arg(path, m_file.errorString()));
    }
    void Write(const QString& line)
    {
        m_buf += line.toUtf8();
        m_buf += '\n';
        if (m_buf.size() >= kBlock)
            Flush();
    }
    // A line as another run stored it.
    void WriteUtf8(QByteArrayView line)
    {
        m_buf += line;
        m_buf += '\n';
        if (m_buf.size() >= kBlock)
            Flush();
    }
    void Close()
    {
        Flush();
        m_file.close();
    }

private:
    void Flush()
    {
        if (!m_buf.isEmpty() && m_file.write(m_buf) != m_buf.size())
            throw EQuorvaneError(
                QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
        m_buf.clear();
    }
    QFile m_file;
    QByteArray m_buf;
};

bool ReadStoredBytes(QFile& file, QByteArray& bytes)
{
    bytes = file.readLine();
    if (bytes.isEmpty())
        return false;
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return true;
}

bool ReadStoredLine(QFile& file, QString& line)
{
    QByteArray bytes;
    if (!ReadStoredBytes(file, bytes))
        return false;
    line = QString::fromUtf8(bytes);
    return true;
}

} // namespace

SortedLineFile::~SortedLineFile()
{
    m_reader.close();
    for (const QString& run : std::as_const(m_runs))
        QFile::remove(run);
    if (!m_merged.isEmpty())
        QFile::remove(m_merged);
}

QString SortedLineFile::NotTextMessage(const QString& path)
{
    return QStringLiteral("%1 is not a text file and was not imported").arg(QFileInfo(path).fileName());
}

void SortedLineFile::Open(QFile& file, const QString& path)
{
    const QFileInfo info(path);
    file.setFileName(path);
    // A FIFO or a device is not opened: reading it may never end.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw EQuorvaneError(QStringLiteral("Cannot read %1: %2")
                                 .arg(path, !info.exists()   ? QStringLiteral("the file does not exist")
                                            : info.isDir()   ? QStringLiteral("it is a directory, not a file")
                                            : !info.isFile() ? QStringLiteral("it is not a regular file")
                                                             : file.errorString()));
}

qsizetype SortedLineFile::WriteRuns(const QString& path, qint64 budget)
{
    // First the whole file is judged: no NUL byte, and whether it is UTF-8 throughout.
    bool latin1 = false;
    {
        QFile file;
        Open(file, path);
        PieceReader reader(file, path);
        PieceDecoder decoder(false);
        QByteArray piece;
        while (reader.Next(piece)) {
            if (!latin1) {
                decoder.Decode(piece);
                latin1 = decoder.HasError();
            }
        }
    }

    QFile file;
    Open(file, path);
    PieceReader reader(file, path);
    PieceDecoder decoder(latin1);
    LineSplitter splitter;
    QStringList lines;
    qint64 held = 0;
    qsizetype total = 0;
    // Runs are sorted and written on worker threads while the next one is read; at most one
    // run more than there are workers is held at a time.
    const size_t workers = size_t(qBound(1, QThread::idealThreadCount() - 1, kRunWorkers));
    std::deque<std::future<void>> writing;
    const auto writeRun = [&] {
        if (writing.size() >= workers) {
            writing.front().get();
            writing.pop_front();
        }
        const QString run = OwnedTempFileName(QStringLiteral(".run"));
        m_runs.append(run);
        writing.push_back(
            std::async(std::launch::async, [run, batch = std::exchange(lines, QStringList())]() mutable {
                RelationFile::SortLines(batch);
                LineWriter out(run);
                for (const QString& line : std::as_const(batch))
                    out.Write(line);
                out.Close();
            }));
        held = 0;
    };
    QByteArray piece;
    while (reader.Next(piece)) {
        splitter.Split(decoder.Decode(piece), [&](QString&& line) {
            held += line.size() + 1;
            lines.append(std::move(line));
            ++total;
            if (held >= budget)
                writeRun();
        });
    }
    if (!lines.isEmpty())
        writeRun();
    // Each run is waited for, also after one failed, before its file is read or removed.
    std::exception_ptr failure;
    for (std::future<void>& w : writing) {
        try {
            w.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
#ifdef __GLIBC__
    // The runs were freed in the middle of the heap, where the allocator keeps their pages;
    // they go back to the system before the records need memory of their own.
    malloc_trim(0);
#endif
    return total;
}

namespace {

// Merges sorted files into one sorted sequence of lines, handed to take one at a time as
// the bytes stored. Lines are compared by their packed prefixes first, then in full.
template <typename Take> void MergeFiles(const QStringList& inputs, Take&& take)
{
    struct Head
    {
        std::unique_ptr<QFile> file;
        QByteArray line;
        RelationFile::LinePrefix prefix;
        bool Read()
        {
            if (!ReadStoredBytes(*file, line))
                return false;
            prefix = RelationFile::PrefixOfUtf8(line);
            return true;
        }
    };
    std::vector<Head> heads;
    heads.reserve(size_t(inputs.size()));
    for (const QString& input : inputs) {
        Head head{std::make_unique<QFile>(input), QByteArray(), {}};
        if (!head.file->open(QIODevice::ReadOnly))
            throw EQuorvaneError(QStringLiteral("Cannot read %1: %2").arg(input, head.file->errorString()));
        if (head.Read())
            heads.push_back(std::move(head));
    }
    // The smallest head first; lines equal in every way may come from any file.
    const auto later = [&heads](size_t a, size_t b) {
        const Head& x = heads[a];
        const Head& y = heads[b];
        if (!(x.prefix == y.prefix))
            return y.prefix < x.prefix;
        return RelationFile::LineLessUtf8(y.line, x.line);
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> queue(later);
    for (size_t i = 0; i < heads.size(); ++i)
        queue.push(i);
    while (!queue.empty()) {
        const size_t i = queue.top();
        queue.pop();
        QByteArray line = std::move(heads[i].line);
        if (heads[i].Read())
            queue.push(i);
        take(std::move(line));
    }
}

} // namespace

qsizetype SortedLineFile::MergeRuns(ProgressSink* progress)
{
    // Runs are merged at most m_fanIn at a time, so that the open files stay few whatever
    // the number of runs.
    while (m_runs.size() > m_fanIn) {
        const QStringList group = m_runs.mid(0, m_fanIn);
        const QString merged = OwnedTempFileName(QStringLiteral(".run"));
        m_runs.append(merged);
        LineWriter out(merged);
        MergeFiles(group, [&out](QByteArray&& line) { out.WriteUtf8(line); });
        out.Close();
        for (const QString& run : group)
            QFile::remove(run);
        m_runs.remove(0, group.size());
    }

    m_merged = OwnedTempFileName(QStringLiteral(".run"));
    LineWriter out(m_merged);
    QByteArray previous;
    bool first = true;
    qsizetype removed = 0;
    m_count = 0;
    MergeFiles(m_runs, [&](QByteArray&& line) {
        // Each line is compared with the one before it in the sorted order, kept or not.
        if (!first && progress)
            progress->StepProgress();
        if (!first && RelationFile::RepeatsLineUtf8(line, previous)) {
            ++removed;
        } else {
            out.WriteUtf8(line);
            ++m_count;
        }
        first = false;
        previous = std::move(line);
    });
    out.Close();
    for (const QString& run : std::as_const(m_runs))
        QFile::remove(run);
    m_runs.clear();

    m_reader.setFileName(m_merged);
    if (!m_reader.open(QIODevice::ReadOnly))
        throw EQuorvaneError(QStringLiteral("Cannot read %1: %2").arg(m_merged, m_reader.errorString()));
    return removed;
}

bool SortedLineFile::Next(QString& line)
{
    return m_reader.isOpen() && ReadStoredLine(m_reader, line);
}
