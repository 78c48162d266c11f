#include "DiaryStats.h"

#include "store/EntryKeys.h"
#include "store/IniFile.h"
#include "words/Words.h"

#include <QCalendar>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace stats
{

namespace
{

constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2199;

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

// Things seen, by stem: in how many entries, and the forms they were written in. A diary of years
// repeats the same few hundred words, so each word as written is looked at once.
class SeenCounter
{
public:
    void addEntry(const QString &text)
    {
        ++m_entry;
        for (const words::Span &span : words::Split(text)) {
            const int form = formOf(QStringView(text).sliced(span.begin, span.length));
            if (form < 0)
                continue;
            ++m_forms[form].uses;
            Thing &thing = m_things[m_forms[form].thing];
            if (thing.lastEntry != m_entry) {
                thing.lastEntry = m_entry;
                ++thing.entries;
            }
        }
    }

    QList<SeenThing> top(int count, const std::function<QString(const QString &)> &nameOf) const
    {
        // The first form of the most uses: forms are numbered in the order they were met.
        std::vector<int> shown(m_things.size(), -1);
        for (int f = 0; f < int(m_forms.size()); ++f) {
            int &best = shown[size_t(m_forms[f].thing)];
            if (best < 0 || m_forms[f].uses > m_forms[best].uses)
                best = f;
        }
        QList<SeenThing> all;
        all.reserve(qsizetype(m_things.size()));
        for (size_t t = 0; t < m_things.size(); ++t)
            all.append({m_forms[shown[t]].text, m_things[t].entries});
        const auto before = [](const SeenThing &a, const SeenThing &b) {
            if (a.count != b.count)
                return a.count > b.count;
            const int folded = QString::compare(words::Fold(a.word), words::Fold(b.word));
            return folded != 0 ? folded < 0 : a.word < b.word;
        };
        const qsizetype kept = std::clamp<qsizetype>(count, 0, all.size());
        std::partial_sort(all.begin(), all.begin() + kept, all.end(), before);
        all.resize(kept);
        // Named only once they are among the most seen: naming looks each one up.
        if (nameOf) {
            for (SeenThing &thing : all)
                thing.word = nameOf(thing.word);
            std::stable_sort(all.begin(), all.end(), before);
        }
        return all;
    }

private:
    struct Form {
        QString text; // lower case, as written otherwise
        int thing = 0;
        int uses = 0;
    };
    struct Thing {
        int entries = 0;
        int lastEntry = 0;
    };

    // The form a word is written in, or -1 for a common word.
    int formOf(QStringView word)
    {
        const QString written = word.toString();
        if (const auto known = m_formOfWritten.constFind(written); known != m_formOfWritten.cend())
            return *known;
        int form = -1;
        const QString lower = written.toLower();
        if (const auto known = m_formOfLower.constFind(lower); known != m_formOfLower.cend()) {
            form = *known;
        } else if (const QString folded = words::Fold(lower); !words::IsCommon(folded)) {
            const QString stem = words::Stem(folded);
            auto thing = m_thingOfStem.constFind(stem);
            if (thing == m_thingOfStem.cend()) {
                thing = m_thingOfStem.insert(stem, int(m_things.size()));
                m_things.push_back({});
            }
            form = int(m_forms.size());
            m_forms.push_back({lower, *thing, 0});
        }
        m_formOfLower.insert(lower, form);
        m_formOfWritten.insert(written, form);
        return form;
    }

    int m_entry = 0;
    QHash<QString, int> m_formOfWritten;
    QHash<QString, int> m_formOfLower;
    QHash<QString, int> m_thingOfStem;
    std::vector<Form> m_forms;
    std::vector<Thing> m_things;
};

} // namespace

DateReader::DateReader(QString format, QLocale locale)
    : m_format(std::move(format)), m_locale(std::move(locale))
{
    m_twoDigitYear =
        m_format.contains(QStringLiteral("yy")) && !m_format.contains(QStringLiteral("yyyy"));
    if (m_twoDigitYear) // only there can a leap day be turned down
        m_twentyNine = m_locale.toString(29);
}

QDate DateReader::readWhole(const QString &text) const
{
    QDate date = m_locale.toDate(text, m_format);
    if (!m_twoDigitYear)
        return date;
    // Qt reads "26" as 1926; the editor wrote it this century.
    if (date.isValid())
        return date.year() < 2000 ? date.addYears(100 * ((2000 - date.year() + 99) / 100)) : date;
    // "29.02.00" is the leap day of 2000, but 1900 had none, so Qt turns it down. The Julian
    // calendar has that day in 1900, and it is the only day this reading can lose. Days are
    // written in the locale's digits, so names without a 29 are not read twice.
    if (!text.contains(m_twentyNine))
        return {};
    const QCalendar julian(QCalendar::System::Julian);
    const QCalendar::YearMonthDay day =
        julian.partsFromDate(m_locale.toDate(text, m_format, julian));
    if (day.year == 1900 && day.month == 2 && day.day == 29)
        return QDate(2000, 2, 29);
    return {};
}

QDate DateReader::read(const QString &text) const
{
    const QDate whole = readWhole(text);
    if (whole.isValid())
        return whole;
    // A second dream of the night is "07.02.2025 (2)", a note "05.03.2026 утро": the date is what
    // comes before a blank or a bracket. Only the first few such places are tried, since a date
    // with month names ("5 марта 2026") has blanks of its own, and a long name costs no more than a
    // short one.
    constexpr int kPlacesTried = 4;
    int tried = 0;
    for (qsizetype i = 1; i < text.size() && tried < kPlacesTried; ++i) {
        const QChar c = text.at(i);
        if (!c.isSpace() && c != u'(' && c != u',' && c != u';')
            continue;
        if (text.at(i - 1).isSpace())
            continue;
        ++tried;
        const QDate date = readWhole(text.left(i));
        if (date.isValid())
            return date;
    }
    return {};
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

Figures Compute(const TIniFile &diary, const DateReader &dates, int topSeen,
                const std::function<QString(const QString &)> &nameOf)
{
    Figures figures;
    QMap<int, Month> months; // by month number, in calendar order
    SeenCounter seen;
    for (const TIniFile::Entry &entry :
         diary.ReadEntries({::entry::kWhen, ::entry::kSeen, ::entry::kLucidity})) {
        ++figures.entries;
        ++figures.timesOfNight[timeOfNight(entry.Values[0])];
        seen.addEntry(entry.Values[1]);
        const std::optional<int> degree = degreeOf(entry.Values[2]);
        if (!degree)
            ++figures.badDegrees;

        // A year slipped by a digit ("0226") would stretch the months back for centuries, so
        // that one entry flattened the whole chart: such a name is no date of a dream.
        const QDate date = dates.read(entry.Section);
        if (!date.isValid() || date.year() < kFirstYear || date.year() > kLastYear) {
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
    figures.seen = seen.top(topSeen, nameOf);
    return figures;
}

} // namespace stats
