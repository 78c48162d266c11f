#include "EntryNames.h"

#include <QRegularExpression>
#include <QSet>

namespace
{

// Without the spaces and tabs at its ends, as the diary matches an entry's name.
QString bare(const QString &name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(name[begin]))
        ++begin;
    while (end > begin && blank(name[end - 1]))
        --end;
    return name.sliced(begin, end - begin);
}

} // namespace

QString NextDreamOfTheNight(const QString &dateText, const QStringList &names)
{
    static const QRegularExpression numbered(QStringLiteral("^(.*?)\\s*\\(\\d+\\)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QString date = bare(dateText);
    if (const QRegularExpressionMatch m = numbered.match(date);
        m.hasMatch() && !m.captured(1).isEmpty())
        date = bare(m.captured(1));

    // Only the names of this date matter; the rest of a long diary is passed over once.
    const QString prefix = date.toCaseFolded();
    QSet<QString> taken;
    for (const QString &name : names) {
        const QString folded = bare(name).toCaseFolded();
        if (folded.startsWith(prefix))
            taken.insert(folded);
    }
    for (qsizetype n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(date).arg(n);
        if (!taken.contains(candidate.toCaseFolded()))
            return candidate;
    }
}
