#pragma once

#include <QByteArray>
#include <QString>

// Text routines: splitting at a separator, prefixes, trimming and collapsing blanks, the
// one-byte recoding of UTF-8 and the decoding of file bytes.

QString TextBeforeFirst(const QString& s, const QString& sep);
QString TextAfterFirst(const QString& s, const QString& sep);
QString TextBeforeLast(const QString& s, const QString& sep);
QString TextAfterLast(const QString& s, const QString& sep);
bool StartsWith(const QString& prefix, const QString& s);
bool StartsWithText(const QString& prefix, const QString& s);
// Removes characters of codes 0 to 32 from both ends.
QString TrimSet(const QString& s);
QStringView TrimSet(QStringView s);
// Outside quotes each run of blanks and control characters becomes one blank (or nothing
// with dropAll); a run at the start is dropped. quoteChars toggle the inside-quotes state.
QString CollapseSpaces(const QString& s, const QString& quoteChars, bool dropAll);
// Reads the bytes as UTF-8 and writes each character as one byte (245 above 255).
QByteArray Utf8ToAnsi(const QByteArray& s);

// Decodes file bytes: UTF-8 when they are valid UTF-8, Latin-1 otherwise.
QString DecodeFileText(const QByteArray& bytes);
// Windows-1252 text: Latin-1 but for 0x80-0x9F, which hold the euro sign, dashes, curly quotes
// and the like (the five bytes the code page leaves unassigned stand for themselves).
QString FromWindows1252(const QByteArray& bytes);
