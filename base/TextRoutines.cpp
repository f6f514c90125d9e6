/*
 * Splits, trims and recodes text with functions that keep no state between calls. The four
 * splitting functions share one convention for a separator that is not found: the "before" forms
 * return the whole text and the "after" forms return nothing. The recoding functions work on raw
 * bytes and carry on through malformed input instead of failing.
 */
#include "base/TextRoutines.h"

#include <QStringConverter>

QString TextBeforeFirst(const QString& s, const QString& sep)
{
    // An empty separator counts as not found. For "a.b.c" and ".", the first separator gives "a"
    // and "b.c", the last gives "a.b" and "c".
    const qsizetype i = sep.isEmpty() ? -1 : s.indexOf(sep);
    return i < 0 ? s : s.left(i);
}

QString TextAfterFirst(const QString& s, const QString& sep)
{
    const qsizetype i = sep.isEmpty() ? -1 : s.indexOf(sep);
    return i < 0 ? QString() : s.mid(i + sep.size());
}

QString TextBeforeLast(const QString& s, const QString& sep)
{
    const qsizetype i = sep.isEmpty() ? -1 : s.lastIndexOf(sep);
    return i < 0 ? s : s.left(i);
}

QString TextAfterLast(const QString& s, const QString& sep)
{
    const qsizetype i = sep.isEmpty() ? -1 : s.lastIndexOf(sep);
    return i < 0 ? QString() : s.mid(i + sep.size());
}

bool StartsWith(const QString& prefix, const QString& s)
{
    return s.startsWith(prefix, Qt::CaseSensitive);
}

bool StartsWithText(const QString& prefix, const QString& s)
{
    return s.startsWith(prefix, Qt::CaseInsensitive);
}

// The result points into the caller's characters and is valid only as long as they are. Text made
// up of blanks alone gives an empty view, since the second loop stops at begin.
QStringView TrimSet(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 32)
        --end;
    return s.mid(begin, end - begin);
}

QString TrimSet(const QString& s)
{
    return TrimSet(QStringView(s)).toString();
}

// A run is only noted in inRun and written when the next character or the end arrives, so a
// trailing run still leaves one blank. Without dropAll, two blanks, a, three blanks, b and a blank
// become "a b ". Any character of quoteChars ends a quote begun by another.
QString CollapseSpaces(const QString& s, const QString& quoteChars, bool dropAll)
{
    QString out;
    out.reserve(s.size());
    bool inQuotes = false;
    bool inRun = false;
    for (const QChar c : s) {
        if (quoteChars.contains(c)) {
            if (inRun && !dropAll && !out.isEmpty())
                out += QLatin1Char(' ');
            inRun = false;
            inQuotes = !inQuotes;
            out += c;
        } else if (inQuotes) {
            out += c;
        } else if (c.unicode() <= 32) {
            inRun = true;
        } else {
            if (inRun && !dropAll && !out.isEmpty())
                out += QLatin1Char(' ');
            inRun = false;
            out += c;
        }
    }
    if (inRun && !dropAll && !out.isEmpty())
        out += QLatin1Char(' ');
    return out;
}

QByteArray Utf8ToAnsi(const QByteArray& s)
{
    bool ascii = true;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 128) {
            ascii = false;
            break;
        }
    // Pure ASCII is the same in both encodings and needs no recoding.
    if (ascii)
        return s;

    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(s.at(i)); };
    const auto isCont = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    const auto put = [](QByteArray& out, uint cp) { out += static_cast<char>(cp < 256 ? cp : 245); };

    QByteArray out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = byteAt(i);
        int len = 0;
        if (b < 0x80)
            len = 1;
        else if (b >= 0xC0 && b <= 0xDF)
            len = 2;
        else if (b >= 0xE0 && b <= 0xEF)
            len = 3;
        else if (b >= 0xF0 && b <= 0xF7)
            len = 4;
        if (len <= 1) { // plain byte, or one that cannot start a sequence
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // Checked before the continuation bytes are read, so that byteAt stays inside the text.
        if (i + len > n) { // cut off by the end of the text
            out += static_cast<char>(b);
            break;
        }
        bool valid = true;
        for (int k = 1; k < len; ++k)
            if (!isCont(byteAt(i + k))) {
                valid = false;
                break;
            }
        if (!valid) { // cut short: the lead byte stands for itself
            out += static_cast<char>(b);
            // Moves on by one byte only, so the byte that broke the sequence is examined afresh:
            // C3 41 comes out as C3 41.
            ++i;
            continue;
        }
        // C3 A9 gives (3 << 6) | 0x29 = 0xE9, which fits one byte; E2 82 AC gives 0x20AC, above
        // 255, and is written as 245.
        if (len == 2)
            put(out, ((b & 0x1F) << 6) | (byteAt(i + 1) & 0x3F));
        else if (len == 3)
            put(out, ((b & 0x0F) << 12) | ((byteAt(i + 1) & 0x3F) << 6) | (byteAt(i + 2) & 0x3F));
        else
            put(out, 0);
        i += len;
    }
    return out;
}

QString FromWindows1252(const QByteArray& bytes)
{
    static constexpr char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // One character per byte, so the size is known beforehand and the loop fills every
    // uninitialized place.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 would be negative and miss the table; 0x85 has to
        // reach high[5], 0x2026.
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b));
    }
    return text;
}

QString DecodeFileText(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on conversion to QString, so hasError has an answer only after this line.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // One invalid sequence sends the whole text here, so its valid two-byte characters become two
    // characters each.
    return QString::fromLatin1(bytes);
}
