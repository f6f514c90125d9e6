#pragma once

#include <QByteArray>
#include <QString>

// The script scrambler and the MD5 digest.

// XORs every little-endian 32-bit word of buffer[0, length) with the key's first four bytes.
void ScrambleBuffer(char* buffer, int length, const QByteArray& key);
void ScrambleBuffer(QByteArray& buffer, const QByteArray& key); // pads to a multiple of 4
QString Md5Hex(const QString& s);
QString Md5Hex(const QByteArray& bytes);
