#include "DreamBook.h"

#include "words/Words.h"

#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace dreambook
{
namespace
{

// An alphabetical entry: five spaces, the headword, a colon.
const QRegularExpression kAlphabetical(QStringLiteral("^ {5}(\\S.*?):(?=\\s|$)"));
// A day from the new moon: its number and a full stop.
const QRegularExpression kDay(QStringLiteral("^\\d+\\.(?=\\s|$)"));
// A short or capital entry: the image, a dash between blanks, the meaning.
const QRegularExpression kDashed(QStringLiteral("^(\\S.*?) - "));
const QRegularExpression kQualifier(QStringLiteral("\\([^)]*\\)"));

bool isBlank(QStringView line)
{
    return line.trimmed().isEmpty();
}

// A line's first letter as a reader files it: without letter case, ё as е.
QChar initial(QStringView line)
{
    return line.isEmpty() ? QChar() : words::Fold(line.left(1)).at(0);
}

bool hasLower(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.isLower(); });
}

} // namespace

QStringList StemsOf(QStringView text)
{
    QStringList all;
    QStringList meaningful;
    // A selection may be a whole page of words: repeats are looked up, not searched for.
    QSet<QString> inAll;
    QSet<QString> inMeaningful;
    for (const words::Span &span : words::Split(text)) {
        const QStringView word = text.mid(span.begin, span.length);
        const QString stem = words::Stem(word);
        if (!inAll.contains(stem)) {
            inAll.insert(stem);
            all.append(stem);
        }
        if (!words::IsCommon(words::Fold(word)) && !inMeaningful.contains(stem)) {
            inMeaningful.insert(stem);
            meaningful.append(stem);
        }
    }
    return meaningful.isEmpty() ? all : meaningful;
}

Book::Book(const QString &text)
    : m_text(text), m_collator(QLocale(QLocale::Russian, QLocale::Russia))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    index();
}

void Book::index()
{
    m_lines = m_text.split(u'\n');
    for (QString &line : m_lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }

    // The parts follow one another, each after a gap of two or more empty lines; the short and
    // capital parts have single empty lines between their letter groups.
    int part = 0;
    int blanks = 0;
    bool seenText = false;
    QChar groupLetter;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines.at(i);
        if (isBlank(line)) {
            ++blanks;
            continue;
        }
        if (seenText && blanks >= 2 && part < int(Part::Capitals))
            ++part;
        if (blanks > 0 || !seenText)
            groupLetter = initial(line);
        blanks = 0;
        seenText = true;

        switch (Part(part)) {
        case Part::Alphabetical:
            if (const auto m = kAlphabetical.match(line); m.hasMatch())
                addEntry(Part::Alphabetical, i, m.capturedStart(1), m.captured(1));
            break;
        case Part::LunarDays:
            if (const auto m = kDay.match(line); m.hasMatch())
                addEntry(Part::LunarDays, i, 0, m.captured(0));
            break;
        case Part::Short:
        case Part::Capitals:
            // Every entry of a letter group starts with the group's letter, in capitals; a wrapped
            // line that happens to start with a capital and hold a dash is still no entry.
            if (const auto m = kDashed.match(line);
                m.hasMatch() && line.at(0).isUpper() && initial(line) == groupLetter) {
                const bool capitals = !hasLower(m.captured(1));
                if (Part(part) == Part::Short || capitals)
                    addEntry(Part(part), i, 0, m.captured(1));
            }
            break;
        }
    }

    // An entry goes on up to the next one or the next empty line.
    for (qsizetype e = 0; e < m_entries.size(); ++e) {
        Entry &entry = m_entries[e];
        const int limit = e + 1 < m_entries.size() ? m_entries.at(e + 1).line : int(m_lines.size());
        int end = entry.line + 1;
        while (end < limit && !isBlank(m_lines.at(end)))
            ++end;
        entry.lineCount = end - entry.line;
    }
}

void Book::addEntry(Part part, int line, qsizetype headBegin, const QString &headword)
{
    Entry entry;
    entry.part = part;
    entry.line = line;
    entry.headBegin = headBegin;
    entry.headword = headword.trimmed();
    entry.folded = words::Fold(entry.headword);
    if (part != Part::LunarDays) {
        QString naming = entry.headword;
        naming.remove(kQualifier);
        entry.stems = StemsOf(naming);
        if (entry.stems.isEmpty()) // nothing but a qualifier: it names the thing then
            entry.stems = StemsOf(entry.headword);
    }
    m_entries.append(entry);
}

QString Book::EntryText(int index) const
{
    const Entry &entry = m_entries.at(index);
    QStringList lines;
    for (int i = entry.line; i < entry.line + entry.lineCount; ++i)
        lines.append(m_lines.at(i).trimmed());
    return lines.join(u' ');
}

bool Book::beginsWith(const QString &folded, const QString &typed) const
{
    return folded.size() >= typed.size() &&
           m_collator.compare(QStringView(folded).left(typed.size()), typed) == 0;
}

int Book::FindHeadword(QStringView typed, int from) const
{
    const QString folded = words::Fold(typed);
    if (folded.isEmpty())
        return -1;
    for (int i = std::max(from, 0); i < m_entries.size(); ++i) {
        if (beginsWith(m_entries.at(i).folded, folded))
            return i;
    }
    return -1;
}

QList<int> Book::LookUp(QStringView text) const
{
    const QStringList wanted = StemsOf(text);
    if (wanted.isEmpty())
        return {};
    // Stems come without repeats, a few to a headword: plain loops over lists are the quickest.
    const auto allIn = [](const QStringList &some, const QStringList &in) {
        return std::all_of(some.begin(), some.end(),
                           [&in](const QString &stem) { return in.contains(stem); });
    };
    QList<int> exact, wider, narrower;
    for (int i = 0; i < m_entries.size(); ++i) {
        const QStringList &named = m_entries.at(i).stems;
        if (named.isEmpty())
            continue;
        const bool namesAllWanted = allIn(wanted, named);
        const bool wantedNamesAll = allIn(named, wanted);
        if (namesAllWanted && wantedNamesAll)
            exact.append(i);
        else if (namesAllWanted)
            wider.append(i);
        else if (wantedNamesAll)
            narrower.append(i);
    }
    // Among the entries that name exactly the thing, one written in the very form looked up
    // comes first ("змей": the kite), then the plain ones, then those with a qualifier.
    const QString asWritten = words::Fold(text).simplified();
    const auto rank = [this, &asWritten](int i) {
        const Entry &entry = m_entries.at(i);
        QString plain = entry.folded;
        plain.remove(kQualifier);
        plain = plain.simplified();
        if (plain == asWritten)
            return 0;
        return plain == entry.folded ? 1 : 2;
    };
    std::stable_sort(exact.begin(), exact.end(),
                     [&rank](int a, int b) { return rank(a) < rank(b); });
    return exact + wider + narrower;
}

QList<Reading> Book::Interpret(QStringView seen) const
{
    const QList<words::Span> spans = words::Split(seen);
    // Where each stem is first written.
    QHash<QString, int> firstAt;
    for (int w = int(spans.size()) - 1; w >= 0; --w)
        firstAt[words::Stem(seen.mid(spans[w].begin, spans[w].length))] = w;

    // The words of the text each entry stands for, and the entries for each such set. An entry
    // all of whose words were seen stands for them; one that only begins with a thing seen
    // ("Дом горящий" for "дом") says something more about that thing, and goes with it.
    QMap<QList<int>, QList<int>> byWords;
    for (int i = 0; i < m_entries.size(); ++i) {
        const QStringList &stems = m_entries.at(i).stems;
        if (stems.isEmpty())
            continue;
        QList<int> at;
        for (const QString &stem : stems) {
            const auto found = firstAt.constFind(stem);
            if (found == firstAt.constEnd())
                break;
            at.append(*found);
        }
        if (at.size() == stems.size()) {
            std::sort(at.begin(), at.end());
            byWords[at].append(i);
        } else if (!at.isEmpty()) {
            byWords[{at.first()}].append(i);
        }
    }

    QList<QList<int>> order = byWords.keys();
    // As written; where a phrase and a word of it start together, the phrase first.
    std::stable_sort(order.begin(), order.end(), [](const QList<int> &a, const QList<int> &b) {
        if (a.first() != b.first())
            return a.first() < b.first();
        return a.size() > b.size();
    });
    QList<Reading> readings;
    for (const QList<int> &at : order) {
        Reading reading;
        // A phrase is shown as written when only small words ("и", "в") come between its words.
        bool together = true;
        for (int w = at.first(); w <= at.last() && together; ++w) {
            together = at.contains(w) ||
                       words::IsCommon(words::Fold(seen.mid(spans[w].begin, spans[w].length)));
        }
        if (together) {
            const qsizetype begin = spans[at.first()].begin;
            const qsizetype end = spans[at.last()].begin + spans[at.last()].length;
            reading.thing = seen.mid(begin, end - begin).toString().simplified();
        } else {
            QStringList parts;
            for (const int w : at)
                parts.append(seen.mid(spans[w].begin, spans[w].length).toString());
            reading.thing = parts.join(u' ');
        }
        reading.entries = byWords.value(at);
        readings.append(reading);
    }
    return readings;
}

} // namespace dreambook
