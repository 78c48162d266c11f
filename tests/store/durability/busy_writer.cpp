// One of several processes saving the same diary at once: saves a number of whole entries of its
// own, each as one batch, and reports each save that succeeded by its entry's name on a line.
#include "store/IniFile.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: busy_writer <diary file> <name> <saves>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    const int saves = std::atoi(argv[3]);
    int failed = 0;
    for (int i = 0; i < saves; ++i) {
        const QString entry = QStringLiteral("%1-%2").arg(name).arg(i);
        try {
            // A fresh diary object each time, as a window opened anew would have.
            TIniFile ini(path);
            TIniFile::Batch batch(ini);
            ini.WriteString(entry, QStringLiteral("Сон был"), name);
            ini.WriteString(entry, QStringLiteral("Описание"),
                            QStringLiteral("Сон номер %1\r\nвторая строка").arg(i));
            batch.Commit();
            std::printf("%s\n", entry.toUtf8().constData());
            std::fflush(stdout);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "busy_writer: %s\n", e.what());
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
