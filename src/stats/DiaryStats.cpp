#include "DiaryStats.h"

#include "store/IniFile.h"
#include "words/Words.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <optional>

namespace stats
{

namespace
{

const QString kWhen = QStringLiteral("Сон был");
const QString kSeen = QStringLiteral("Виденное");
const QString kLucidity = QStringLiteral("Степень ОС");

std::optional<int> degreeOf(const QString &text)
{
    const QString number = text.trimmed();
    if (number.isEmpty() || number.size() > 2)
        return std::nullopt;
    if (!std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int value = number.toInt();
    if (value > 10)
        return std::nullopt;
    return value;
}

TimeOfNight timeOfNight(const QString &text)
{
    const QString answer = text.trimmed();
    for (int t = SoonAfterFallingAsleep; t < OtherTime; ++t) {
        if (answer.compare(TimeOfNightName(TimeOfNight(t)), Qt::CaseInsensitive) == 0)
            return TimeOfNight(t);
    }
    return OtherTime;
}

int monthNumber(QDate date)
{
    return date.year() * 12 + date.month() - 1;
}

// Things seen, by stem: in how many entries, and the forms they were written in.
class SeenCounter
{
public:
    void addEntry(const QString &text)
    {
        QSet<int> inThisEntry;
        for (const words::Span &span : words::Split(text)) {
            const QStringView word = QStringView(text).sliced(span.begin, span.length);
            const int thing = thingOf(word);
            if (thing < 0)
                continue;
            Thing &t = m_things[thing];
            const QString form = word.toString().toLower();
            auto found = std::find_if(t.forms.begin(), t.forms.end(),
                                      [&](const Form &f) { return f.text == form; });
            if (found == t.forms.end())
                t.forms.append({form, 1});
            else
                ++found->uses;
            if (!inThisEntry.contains(thing)) {
                inThisEntry.insert(thing);
                ++t.entries;
            }
        }
    }

    QList<SeenThing> top(int count) const
    {
        QList<SeenThing> all;
        all.reserve(m_things.size());
        for (const Thing &t : m_things) {
            // The first form of the most uses: forms are kept in the order they were met.
            const Form *shown = &t.forms.front();
            for (const Form &f : t.forms) {
                if (f.uses > shown->uses)
                    shown = &f;
            }
            all.append({shown->text, t.entries});
        }
        const auto before = [](const SeenThing &a, const SeenThing &b) {
            if (a.count != b.count)
                return a.count > b.count;
            const int folded = QString::compare(words::Fold(a.word), words::Fold(b.word));
            return folded != 0 ? folded < 0 : a.word < b.word;
        };
        const qsizetype kept = std::min<qsizetype>(count, all.size());
        std::partial_sort(all.begin(), all.begin() + kept, all.end(), before);
        all.resize(kept);
        return all;
    }

private:
    struct Form {
        QString text;
        int uses = 0;
    };
    struct Thing {
        int entries = 0;
        QList<Form> forms;
    };

    // The thing a word names, or -1 for a common word. A diary of years repeats the same few
    // hundred words, so each word's stem is worked out once.
    int thingOf(QStringView word)
    {
        const QString folded = words::Fold(word);
        auto known = m_thingOfWord.constFind(folded);
        if (known != m_thingOfWord.cend())
            return *known;
        int thing = -1;
        if (!words::IsCommon(folded)) {
            const QString stem = words::Stem(folded);
            auto byStem = m_thingOfStem.constFind(stem);
            if (byStem != m_thingOfStem.cend()) {
                thing = *byStem;
            } else {
                thing = int(m_things.size());
                m_things.append(Thing{});
                m_thingOfStem.insert(stem, thing);
            }
        }
        m_thingOfWord.insert(folded, thing);
        return thing;
    }

    QHash<QString, int> m_thingOfWord;
    QHash<QString, int> m_thingOfStem;
    QList<Thing> m_things;
};

} // namespace

DateReader::DateReader(QString format, QLocale locale)
    : m_format(std::move(format)), m_locale(std::move(locale))
{
    m_twoDigitYear =
        m_format.contains(QStringLiteral("yy")) && !m_format.contains(QStringLiteral("yyyy"));
}

QDate DateReader::read(const QString &text) const
{
    QDate date = m_locale.toDate(text, m_format);
    // Qt reads "26" as 1926; the editor wrote it this century.
    if (date.isValid() && m_twoDigitYear && date.year() < 2000)
        date = date.addYears(100 * ((2000 - date.year() + 99) / 100));
    return date;
}

QString TimeOfNightName(TimeOfNight time)
{
    switch (time) {
    case SoonAfterFallingAsleep:
        return QStringLiteral("Вскоре после засыпания");
    case LateAtNight:
        return QStringLiteral("Поздно ночью");
    case BeforeWaking:
        return QStringLiteral("Перед пробуждением утром");
    default:
        return QStringLiteral("другое");
    }
}

Figures Compute(const TIniFile &diary, const DateReader &dates, int topSeen)
{
    Figures figures;
    QStringList names;
    diary.ReadSections(names);

    QMap<int, Month> months; // by month number, in calendar order
    SeenCounter seen;
    for (const QString &name : names) {
        if (!diary.SectionExists(name))
            continue;
        ++figures.entries;
        ++figures.timesOfNight[timeOfNight(diary.ReadString(name, kWhen, QString()))];
        seen.addEntry(diary.ReadString(name, kSeen, QString()));
        const std::optional<int> degree = degreeOf(diary.ReadString(name, kLucidity, QString()));
        if (!degree)
            ++figures.badDegrees;

        const QDate date = dates.read(name);
        if (!date.isValid()) {
            ++figures.undated;
            continue;
        }
        Month &month = months[monthNumber(date)];
        ++month.entries;
        if (degree) {
            ++month.degrees;
            month.degreeSum += *degree;
        }
    }

    if (!months.isEmpty()) {
        const int first = months.firstKey();
        const int last = months.lastKey();
        figures.months.reserve(last - first + 1);
        for (int m = first; m <= last; ++m) {
            Month month = months.value(m);
            month.first = QDate(m / 12, m % 12 + 1, 1);
            figures.months.append(month);
        }
    }
    figures.seen = seen.top(topSeen);
    return figures;
}

} // namespace stats
