/*
 * XORs buffers with a repeating four-byte word, so a second pass with the same key restores them,
 * and formats MD5 digests as hex text.
 */
#include "base/Digest.h"

#include <QCryptographicHash>

void ScrambleBuffer(char* buffer, int length, const QByteArray& key)
{
    quint32 word = 0;
    // Bytes that a shorter key lacks stay zero and leave their buffer positions unchanged.
    for (int i = 0; i < 4 && i < key.size(); ++i)
        word |= quint32(static_cast<unsigned char>(key.at(i))) << (8 * i);
    for (int i = 0; i + 4 <= length; i += 4) {
        for (int k = 0; k < 4; ++k)
            buffer[i + k] =
                static_cast<char>(static_cast<unsigned char>(buffer[i + k]) ^ ((word >> (8 * k)) & 0xFF));
    }
}

void ScrambleBuffer(QByteArray& buffer, const QByteArray& key)
{
    // The padding stays in the buffer: 5 bytes become 8.
    while (buffer.size() % 4 != 0)
        buffer.append('\0');
    ScrambleBuffer(buffer.data(), static_cast<int>(buffer.size()), key);
}

QString Md5Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString Md5Hex(const QString& s)
{
    return Md5Hex(s.toUtf8());
}
