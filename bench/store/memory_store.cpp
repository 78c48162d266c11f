// The program's resident memory after each of the diary operations that read the whole file:
//   memory_store <entries> [folder]
// writes a generated diary of that many entries and prints the resident set after listing it,
// after reading every entry's fields, and after saving one entry.
#include "DiaryGenerator.h"
#include "store/IniFile.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <fstream>
#include <string>

namespace
{

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

void print(const char *what)
{
    std::printf("%-32s %8.1f MB\n", what, double(residentKiB()) / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const int entries = std::atoi(argv[1]);
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    const QString path = QDir(folder).filePath(QStringLiteral("memory-%1.vnx").arg(entries));
    {
        DiaryGenerator generator(20261211);
        const QByteArray bytes = generator.diary(entries);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        std::printf("%d entries, %.1f MB\n", entries, double(bytes.size()) / 1e6);
    }
    print("at start");
    TIniFile ini(path);
    QStringList sections;
    ini.ReadSections(sections);
    print("after listing");
    qsizetype chars = 0;
    ini.ReadEntries(DiaryGenerator::kKeys, [&](const QString &, const QStringList &values) {
        for (const QString &v : values)
            chars += v.size();
    });
    print("after reading every entry");
    {
        TIniFile::Batch batch(ini);
        for (const QString &key : DiaryGenerator::kKeys)
            ini.WriteString(QStringLiteral("01.01.2100"), key, QStringLiteral("Сон"));
        batch.Commit();
    }
    print("after saving an entry");
    ini.ReadString(QStringLiteral("01.01.2100"), DiaryGenerator::kKeys.first(), QString());
    print("after reading it back");
    QFile::remove(path);
    return chars > 0 ? 0 : 1;
}
