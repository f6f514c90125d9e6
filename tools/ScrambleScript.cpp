// Build-time tool: turns the plain creation script into the scrambled file shipped beside
// the programs. Usage: quorvane-scramble INPUT OUTPUT
#include "base/Digest.h"
#include "store/CreationScriptKey.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorvane-scramble INPUT OUTPUT\n");
        return 2;
    }
    QFile in(QFile::decodeName(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "quorvane-scramble: cannot read %s: %s\n", argv[1],
                     qPrintable(in.errorString()));
        return 1;
    }
    QByteArray bytes = in.readAll();
    const qsizetype size = bytes.size();
    ScrambleBuffer(bytes, QByteArray(CreationScriptKey));
    bytes.truncate(size);
    QSaveFile out(QFile::decodeName(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != size || !out.commit()) {
        std::fprintf(stderr, "quorvane-scramble: cannot write %s: %s\n", argv[2],
                     qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
