// Writes the Windows-1251 code page's upper half as ICU has it, for the diary's reader to build
// in: one character for each byte from 0x80 to 0xFF, 0 where the code page has none. Run once at
// build time, so that reading a diary never waits for ICU to load its converter data.
//
//   velnora_codepage_table OUTPUT_FILE
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>
#include <QStringDecoder>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: velnora_codepage_table OUTPUT_FILE\n");
        return 2;
    }
    // Byte by byte, a converter each, so that a byte the code page leaves unassigned shows up
    // as such (an error, or the replacement character) instead of being guessed.
    QByteArray table = "// Made by velnora_codepage_table from ICU's windows-1251 converter.\n";
    for (int b = 0x80; b <= 0xFF; ++b) {
        QStringDecoder decoder("windows-1251");
        if (!decoder.isValid()) {
            std::fprintf(stderr, "velnora_codepage_table: Qt has no converter for windows-1251\n");
            return 1;
        }
        const char byte = char(b);
        const QString ch = decoder.decode(QByteArrayView(&byte, 1));
        const bool assigned =
            !decoder.hasError() && ch.size() == 1 && ch.at(0) != QChar::ReplacementCharacter;
        table += QString::asprintf("0x%04X, // 0x%02X\n", assigned ? ch.at(0).unicode() : 0, b)
                     .toLatin1();
    }
    QSaveFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(table) != table.size() || !out.commit()) {
        std::fprintf(stderr, "velnora_codepage_table: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
