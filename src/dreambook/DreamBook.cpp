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
// What follows the colon of an entry that only points to another: "см. Нагота."
const QRegularExpression kPointer(QStringLiteral("^:\\s*см\\.\\s+(\\S.*?)\\.?\\s*$"));
// Where one thing seen ends and the next begins.
const QRegularExpression kThingBreak(QStringLiteral("[,;!?\\r\\n]|\\.(?=\\s|$)"));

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

// A headword as a reader names it: without its qualifier, letter case or ё, blanks made single.
QString plainName(const QString &folded)
{
    QString plain = folded;
    plain.remove(kQualifier);
    return plain.simplified();
}

// The words of a text, folded.
QStringList foldedWords(QStringView text)
{
    QStringList out;
    for (const words::Span &span : words::Split(text))
        out.append(words::Fold(text.mid(span.begin, span.length)));
    return out;
}

// Words that tie other words together and name nothing: prepositions, conjunctions and
// particles, folded.
bool isFunctionWord(const QString &folded)
{
    static const QSet<QString> list = [] {
        QSet<QString> set;
        const char *const all[] = {
            // prepositions
            "без", "безо", "близ", "в", "во", "вдоль", "вместо", "вне", "внутри", "возле", "вокруг",
            "для", "до", "за", "из", "изо", "из-за", "из-под", "к", "ко", "кроме", "между", "меж",
            "мимо", "на", "над", "надо", "о", "об", "обо", "около", "от", "ото", "перед", "передо",
            "пред", "по", "под", "подо", "после", "посреди", "при", "про", "против", "ради", "с",
            "со", "сквозь", "среди", "у", "через", "чрез",
            // conjunctions
            "а", "и", "но", "да", "или", "либо", "что", "чтобы", "чтоб", "если", "когда", "как",
            "будто", "словно", "точно", "хотя", "хоть", "пока", "зато", "однако", "тоже", "также",
            "ибо", "потому", "поэтому", "чем", "нежели", "раз", "причём", "притом", "тогда", "едва",
            "лишь", "коли", "кабы",
            // particles
            "не", "ни", "же", "ж", "ли", "ль", "бы", "б", "ведь", "вот", "вон", "даже", "только",
            "уж", "уже", "ещё", "разве", "неужели", "пусть", "пускай", "ка", "то", "мол", "дескать",
            "де", "аж", "ну", "именно", "просто", "вроде", "авось", "небось", "итак"};
        for (const char *w : all)
            set.insert(words::Fold(QString::fromUtf8(w)));
        return set;
    }();
    return list.contains(folded);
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

bool MayBeInBook(QStringView text)
{
    const QStringList folded = foldedWords(text);
    return std::any_of(folded.begin(), folded.end(), [](const QString &word) {
        return word.size() > 1 && !isFunctionWord(word);
    });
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
    resolvePointers();
}

// "Голый: см. Нагота." stands for the entry "Нагота", and a pointer to a pointer for where
// that one leads; a pointer to nothing, or round in a circle, stays as it is.
void Book::resolvePointers()
{
    // The alphabetical entries by name: the whole headword, or else its plain name without the
    // qualifier ("см. Змей" reaches "Змей (воздушный)"); the first of a name wins.
    QHash<QString, int> whole;
    QHash<QString, int> plain;
    QList<int> pointers;
    QList<QString> pointsTo(m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries.at(i);
        if (entry.part != Part::Alphabetical)
            continue;
        whole.insert(entry.folded.simplified(), i);
        plain.insert(plainName(entry.folded), i);
        const QString afterHead = EntryText(i).mid(entry.headword.size());
        if (const auto m = kPointer.match(afterHead); m.hasMatch()) {
            pointers.append(i);
            pointsTo[i] = words::Fold(m.captured(1)).simplified();
        }
    }
    for (auto it = whole.begin(); it != whole.end(); ++it) // QHash::insert keeps the last one
        it.value() = -1;
    for (auto it = plain.begin(); it != plain.end(); ++it)
        it.value() = -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries.at(i);
        if (entry.part != Part::Alphabetical)
            continue;
        int &w = whole[entry.folded.simplified()];
        if (w < 0)
            w = i;
        int &p = plain[plainName(entry.folded)];
        if (p < 0)
            p = i;
    }
    const auto named = [&](const QString &name) {
        const int w = whole.value(name, -1);
        return w >= 0 ? w : plain.value(name, -1);
    };

    for (const int p : pointers) {
        int at = p;
        QList<int> passed{p};
        while (at >= 0 && !pointsTo.at(at).isEmpty()) {
            at = named(pointsTo.at(at));
            if (passed.contains(at))
                at = -1; // round in a circle
            else
                passed.append(at);
        }
        m_entries[p].target = at;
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
    std::stable_sort(exact.begin(), exact.end(), [this, &asWritten](int a, int b) {
        return rank(a, asWritten) < rank(b, asWritten);
    });
    return followed(exact + wider + narrower);
}

// 0 for an entry named in the very form written, 1 for another without a qualifier, 2 for one
// with a qualifier.
int Book::rank(int entry, const QString &asWritten) const
{
    const Entry &e = m_entries.at(entry);
    const QString plain = plainName(e.folded);
    if (plain == asWritten)
        return 0;
    return plain == e.folded ? 1 : 2;
}

// The entries with each pointer replaced by the entry it points to, each entry once.
QList<int> Book::followed(const QList<int> &entries) const
{
    QList<int> out;
    for (const int i : entries) {
        const int target = m_entries.at(i).target;
        const int shown = target >= 0 ? target : i;
        if (!out.contains(shown))
            out.append(shown);
    }
    return out;
}

QList<Reading> Book::Interpret(QStringView seen) const
{
    return InterpretAll(seen).readings;
}

Interpretation Book::InterpretAll(QStringView seen) const
{
    const QList<words::Span> spans = words::Split(seen);
    const auto word = [&](int w) { return seen.mid(spans[w].begin, spans[w].length); };
    // Where each stem is first written.
    QHash<QString, int> firstAt;
    for (int w = int(spans.size()) - 1; w >= 0; --w)
        firstAt[words::Stem(word(w))] = w;

    // Whether each word of the text given by `at` stands in the entry's headword as written.
    const auto inVeryForm = [&](int entry, const QList<int> &at) {
        const QStringList named = foldedWords(plainName(m_entries.at(entry).folded));
        return std::all_of(at.begin(), at.end(),
                           [&](int w) { return named.contains(words::Fold(word(w))); });
    };

    // The words of the text each entry stands for, and the entries for each such set. An entry
    // all of whose words were seen stands for them; one that only begins with a thing seen
    // ("Дом горящий" for "дом") says something more about that thing, and goes with it when it
    // names it in the form written.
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
        } else if (!at.isEmpty() && inVeryForm(i, {at.first()})) {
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
    Interpretation result;
    QSet<QString> stemsRead;
    for (const QList<int> &at : order) {
        Reading reading;
        // A phrase is shown as written when only small words ("и", "в") come between its words.
        bool together = true;
        for (int w = at.first(); w <= at.last() && together; ++w)
            together = at.contains(w) || words::IsCommon(words::Fold(word(w)));
        if (together) {
            const qsizetype begin = spans[at.first()].begin;
            const qsizetype end = spans[at.last()].begin + spans[at.last()].length;
            reading.thing = seen.mid(begin, end - begin).toString().simplified();
        } else {
            QStringList parts;
            for (const int w : at)
                parts.append(word(w).toString());
            reading.thing = parts.join(u' ');
        }
        // Entries in the very form written win over those that only share a stem with it.
        QList<int> entries = byWords.value(at);
        QList<int> veryForm;
        std::copy_if(entries.begin(), entries.end(), std::back_inserter(veryForm),
                     [&](int i) { return inVeryForm(i, at); });
        if (!veryForm.isEmpty())
            entries = veryForm;
        const QString asWritten = words::Fold(reading.thing).simplified();
        std::stable_sort(entries.begin(), entries.end(), [this, &asWritten](int a, int b) {
            return rank(a, asWritten) < rank(b, asWritten);
        });
        reading.entries = followed(entries);
        result.readings.append(reading);
        for (const int w : at)
            stemsRead.insert(words::Stem(word(w)));
    }

    // The things none of whose words was read, as written.
    qsizetype begin = 0;
    while (begin <= seen.size()) {
        const auto m = kThingBreak.match(seen, begin);
        const qsizetype end = m.hasMatch() ? m.capturedStart() : seen.size();
        const QStringView thing = seen.mid(begin, end - begin);
        if (MayBeInBook(thing)) {
            // A thing of which nothing is read is named whole ("число 7"); one read in part, by
            // the words of it that could be headwords and were not read ("лодка у воды").
            QStringList unread;
            bool read = false;
            for (const words::Span &span : words::Split(thing)) {
                const QStringView w = thing.mid(span.begin, span.length);
                if (stemsRead.contains(words::Stem(w)))
                    read = true;
                else if (MayBeInBook(w) && !words::IsCommon(words::Fold(w)))
                    unread.append(w.toString());
            }
            if (!read)
                result.unknown.append(thing.toString().simplified());
            else
                result.unknown.append(unread);
        }
        if (!m.hasMatch())
            break;
        begin = m.capturedEnd();
    }
    return result;
}

} // namespace dreambook
