// Writes the Windows-1251 code page's upper half as ICU has it, for the diary's reader to build
// in: one character for each byte from 0x80 to 0xFF, 0 where the code page has none. Run once at
// build time, so that reading a diary never waits for ICU to load its converter data.
//
//   velnora_codepage_table OUTPUT_FILE
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>
#include <QStringDecoder>

#include <array>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: velnora_codepage_table OUTPUT_FILE\n");
        return 2;
    }
    std::array<char, 128> bytes{};
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes[size_t(b - 0x80)] = char(b);
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid()) {
        std::fprintf(stderr, "velnora_codepage_table: Qt has no converter for windows-1251\n");
        return 1;
    }
    // All the bytes through one converter; byte by byte, a converter each, should it ever give
    // other than one character per byte. An unassigned byte gives the replacement character.
    const QString all = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    QByteArray table = "// Made by velnora_codepage_table from ICU's windows-1251 converter.\n";
    for (size_t i = 0; i < bytes.size(); ++i) {
        const QString ch =
            all.size() == qsizetype(bytes.size())
                ? QString(all.at(qsizetype(i)))
                : QStringDecoder("windows-1251").decode(QByteArrayView(&bytes[i], 1));
        const bool assigned = ch.size() == 1 && ch.at(0) != QChar::ReplacementCharacter;
        table += QString::asprintf("0x%04X, // 0x%02X\n", assigned ? ch.at(0).unicode() : 0,
                                   unsigned(0x80 + i))
                     .toLatin1();
    }
    QSaveFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(table) != table.size() || !out.commit()) {
        std::fprintf(stderr, "velnora_codepage_table: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
