#include "DiaryIndex.h"

#include "store/EntryKeys.h"
#include "store/IniFile.h"

#include <algorithm>

namespace search
{
namespace
{

// The entry's texts that are searched, in the editor's order. The lucidity degree is a number
// shown beside each result: as a search word it would only add noise to every number typed.
const QString kMemos[] = {entry::kFeelings, entry::kDescription, entry::kSeen,
                          entry::kInterpretation};

bool isNumber(QStringView word)
{
    return !word.isEmpty() &&
           std::all_of(word.begin(), word.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A number's leading zeros say nothing: "01.12.2026" is the first of December, as "1" is.
QString numberKey(QStringView number)
{
    qsizetype zeros = 0;
    while (zeros + 1 < number.size() && number[zeros] == u'0')
        ++zeros;
    return number.mid(zeros).toString();
}

// A date written with dashes ("2026-12-13") is one word by the rule that keeps "кто-то" whole,
// but what it is searched by are its numbers. Calls visit with each number of such a word, or
// with the word itself.
template <typename Visit> void forEachPartOf(QStringView word, Visit &&visit)
{
    const bool dashedNumbers =
        word.contains(u'-') && std::all_of(word.begin(), word.end(), [](QChar c) {
            return c == u'-' || (c >= u'0' && c <= u'9');
        });
    if (!dashedNumbers) {
        visit(word);
        return;
    }
    for (const QStringView number : word.tokenize(u'-', Qt::SkipEmptyParts))
        visit(number);
}

// What a folded word is looked up by: its stem, or a number without its leading zeros.
QString keyOf(const QString &folded)
{
    return isNumber(folded) ? numberKey(folded) : words::Stem(folded);
}

// words::Fold for the letters a diary is made of, without a new string for every word: the
// index folds millions of them. Any other letter goes the long way.
void foldInto(QStringView word, QString &out)
{
    out.resize(word.size());
    QChar *d = out.data();
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        if (c < 0x80)
            d[i] = c >= u'A' && c <= u'Z' ? QChar(c + 0x20) : QChar(c);
        else if (c >= 0x410 && c <= 0x42F) // А to Я
            d[i] = QChar(c + 0x20);
        else if (c >= 0x430 && c <= 0x44F) // а to я
            d[i] = QChar(c);
        else if (c == 0x401 || c == 0x451) // Ё, ё
            d[i] = QChar(0x435);
        else {
            out = words::Fold(word);
            return;
        }
    }
}

} // namespace

Query ParseQuery(QStringView typed)
{
    Query query;
    const QList<words::Span> all = words::Split(typed);
    // The last word is still being typed until something that is not a letter follows it.
    const bool typingAtEnd = !all.isEmpty() && all.back().begin + all.back().length == typed.size();

    qsizetype i = 0;
    while (i < typed.size()) {
        while (i < typed.size() && typed[i].isSpace())
            ++i;
        const qsizetype begin = i;
        while (i < typed.size() && !typed[i].isSpace())
            ++i;
        const QStringView piece = typed.sliced(begin, i - begin);
        const QList<words::Span> spans = words::Split(piece);
        const bool lastPiece = i == typed.size();
        QStringList parts;
        for (const words::Span &s : spans)
            forEachPartOf(piece.sliced(s.begin, s.length),
                          [&](QStringView part) { parts.append(part.toString()); });
        if (parts.size() >= 2 && std::all_of(parts.begin(), parts.end(), isNumber)) {
            Query::DatePart date;
            date.numbers = parts;
            date.typing = lastPiece && typingAtEnd;
            query.dates.append(date);
            continue;
        }
        for (qsizetype k = 0; k < spans.size(); ++k) {
            Query::Word word;
            word.folded = words::Fold(piece.sliced(spans[k].begin, spans[k].length));
            word.stem = keyOf(word.folded);
            word.typing = lastPiece && k + 1 == spans.size() && typingAtEnd;
            query.words.append(word);
        }
    }
    return query;
}

DiaryIndex::DiaryIndex(const QString &fileName)
    : m_fileName(fileName), m_file(std::make_unique<TIniFile>(fileName))
{
}

DiaryIndex::~DiaryIndex() = default;

bool DiaryIndex::Refresh()
{
    // Taken before reading: a change made while the diary is read shows at the next look.
    const FileStamp stamp = FileStamp::Of(m_fileName);
    if (m_read && stamp == m_stamp)
        return false;
    // A diary that could not be read is looked at again next time, though its stamp is the same.
    m_read = false;
    rebuild();
    m_stamp = stamp;
    m_read = true;
    return true;
}

void DiaryIndex::rebuild()
{
    m_entries.clear();
    m_words.clear();
    m_stemNumbers.clear();
    m_has.clear();

    QHash<QString, int> wordNumbers; // folded word: its place in m_words, while reading
    QString folded;
    const auto addWord = [&](QStringView text, int entry) {
        foldInto(text, folded);
        auto word = wordNumbers.constFind(folded);
        if (word == wordNumbers.constEnd()) {
            const QString key = keyOf(folded);
            auto stem = m_stemNumbers.constFind(key);
            if (stem == m_stemNumbers.constEnd()) {
                stem = m_stemNumbers.insert(key, int(m_has.size()));
                m_has.emplace_back();
            }
            m_words.push_back({folded, *stem});
            word = wordNumbers.insert(folded, int(m_words.size() - 1));
        }
        std::vector<int> &has = m_has[size_t(m_words[size_t(*word)].stem)];
        if (has.empty() || has.back() != entry)
            has.push_back(entry);
    };
    const auto add = [&](QStringView text, int entry) {
        words::ForEachWord(text, [&](qsizetype begin, qsizetype length) {
            addWord(text.sliced(begin, length), entry);
        });
    };

    static const QStringList keys = {::entry::kWhen, ::entry::kLucidity, kMemos[0],
                                     kMemos[1],      kMemos[2],          kMemos[3]};
    m_file->ReadEntries(keys, [&](const QString &section, const QStringList &values) {
        const int entry = int(m_entries.size());
        words::ForEachWord(section, [&](qsizetype begin, qsizetype length) {
            forEachPartOf(QStringView(section).sliced(begin, length),
                          [&](QStringView part) { addWord(part, entry); });
        });
        add(values[0], entry);
        for (qsizetype k = 2; k < values.size(); ++k)
            add(values[k], entry);
        m_entries.push_back({section, values[0], values[1]});
    });

    std::sort(m_words.begin(), m_words.end(),
              [](const Word &a, const Word &b) { return a.folded < b.folded; });
    m_words.shrink_to_fit();
    for (std::vector<int> &has : m_has)
        has.shrink_to_fit();
}

int DiaryIndex::stemOfFolded(const QString &folded) const
{
    const auto it = std::lower_bound(m_words.begin(), m_words.end(), folded,
                                     [](const Word &w, const QString &f) { return w.folded < f; });
    if (it != m_words.end() && it->folded == folded)
        return it->stem;
    return m_stemNumbers.value(keyOf(folded), -1); // a word written after the diary was read
}

std::vector<int> DiaryIndex::stemsOf(const Query::Word &word) const
{
    std::vector<int> stems;
    if (const auto it = m_stemNumbers.constFind(word.stem); it != m_stemNumbers.constEnd())
        stems.push_back(*it);
    if (word.typing) {
        auto it = std::lower_bound(m_words.begin(), m_words.end(), word.folded,
                                   [](const Word &w, const QString &f) { return w.folded < f; });
        for (; it != m_words.end() && it->folded.startsWith(word.folded); ++it)
            stems.push_back(it->stem);
    }
    std::sort(stems.begin(), stems.end());
    stems.erase(std::unique(stems.begin(), stems.end()), stems.end());
    return stems;
}

namespace
{

// Whether a date's numbers hold the typed ones side by side; the one being typed may be the
// beginning of a number.
bool dateHolds(const QString &date, const Query::DatePart &part)
{
    QStringList numbers;
    for (const words::Span &s : words::Split(date)) {
        forEachPartOf(QStringView(date).sliced(s.begin, s.length), [&](QStringView part) {
            numbers.append(isNumber(part) ? part.toString() : QString());
        });
    }
    const qsizetype n = part.numbers.size();
    for (qsizetype at = 0; at + n <= numbers.size(); ++at) {
        bool all = true;
        for (qsizetype k = 0; k < n && all; ++k) {
            const QString &have = numbers[at + k];
            const QString &typed = part.numbers[k];
            if (part.typing && k + 1 == n)
                all = !have.isEmpty() &&
                      (have.startsWith(typed) || numberKey(have) == numberKey(typed));
            else
                all = !have.isEmpty() && numberKey(have) == numberKey(typed);
        }
        if (all)
            return true;
    }
    return false;
}

} // namespace

DiaryIndex::Found DiaryIndex::Find(const Query &query) const
{
    Found found;
    if (query.isEmpty())
        return found;
    const size_t n = m_entries.size();
    std::vector<bool> in(n, true);
    std::vector<bool> has(n);
    for (const Query::Word &word : query.words) {
        const std::vector<int> stems = stemsOf(word);
        std::fill(has.begin(), has.end(), false);
        for (const int stem : stems) {
            for (const int entry : m_has[size_t(stem)])
                has[size_t(entry)] = true;
        }
        for (size_t e = 0; e < n; ++e)
            in[e] = in[e] && has[e];
        found.stems.insert(found.stems.end(), stems.begin(), stems.end());
    }
    for (size_t e = 0; e < n; ++e) {
        if (!in[e])
            continue;
        if (std::all_of(query.dates.begin(), query.dates.end(),
                        [&](const Query::DatePart &d) { return dateHolds(m_entries[e].date, d); }))
            found.entries.append(int(e));
    }
    std::sort(found.stems.begin(), found.stems.end());
    found.stems.erase(std::unique(found.stems.begin(), found.stems.end()), found.stems.end());
    return found;
}

namespace
{

constexpr qsizetype kBefore = 30; // characters shown before the first word found
constexpr qsizetype kLength = 110;
const QString kCut = QStringLiteral("…");

// A piece of one text, its line breaks and runs of blanks made single spaces, with the given
// words marked.
Snippet cut(const QString &text, qsizetype from, qsizetype to, const QList<words::Span> &marked)
{
    Snippet s;
    if (from > 0)
        s.text += kCut;
    std::vector<qsizetype> at(size_t(to - from + 1)); // where each character landed
    bool blank = false;
    for (qsizetype i = from; i < to; ++i) {
        at[size_t(i - from)] = s.text.size();
        const QChar c = text[i];
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            if (!blank)
                s.text += u' ';
            blank = true;
        } else {
            s.text += c;
            blank = false;
        }
    }
    at[size_t(to - from)] = s.text.size();
    for (const words::Span &m : marked) {
        // A word the piece shows only in part is marked as far as it shows.
        const qsizetype first = std::max(m.begin, from);
        const qsizetype last = std::min(m.begin + m.length, to);
        if (first < last) {
            const qsizetype begin = at[size_t(first - from)];
            s.marks.append({begin, at[size_t(last - from)] - begin});
        }
    }
    if (to < text.size())
        s.text += kCut;
    return s;
}

} // namespace

Snippet DiaryIndex::SnippetOf(int entry, const Found &found) const
{
    if (entry < 0 || size_t(entry) >= m_entries.size())
        return {};
    const QString &date = m_entries[size_t(entry)].date;
    QString first; // the first text of the entry, shown when only the date matched
    QString folded;
    const auto read = [&](const QString &key) { return m_file->ReadString(date, key, QString()); };
    const QString texts[] = {read(::entry::kWhen), read(kMemos[0]), read(kMemos[1]),
                             read(kMemos[2]), read(kMemos[3])};
    for (int t = 0; t < int(std::size(texts)); ++t) {
        const QString &text = texts[t];
        if (t > 0 && first.isEmpty())
            first = text.trimmed().isEmpty() ? QString() : text;
        QList<words::Span> marked;
        for (const words::Span &span : words::Split(text)) {
            foldInto(QStringView(text).sliced(span.begin, span.length), folded);
            if (std::binary_search(found.stems.begin(), found.stems.end(), stemOfFolded(folded)))
                marked.append(span);
        }
        if (marked.isEmpty())
            continue;
        qsizetype from = std::max<qsizetype>(0, marked.front().begin - kBefore);
        while (from > 0 && from < marked.front().begin && !text[from - 1].isSpace())
            ++from; // begin at a word
        qsizetype to = std::min(text.size(), from + kLength);
        const qsizetype firstEnd = marked.front().begin + marked.front().length;
        while (to < text.size() && to > firstEnd && !text[to].isSpace())
            --to; // end at a word
        // The first word found shown whole, unless it is longer than the piece itself.
        Snippet snippet = cut(text, from, std::min(std::max(to, firstEnd), from + kLength), marked);
        snippet.field = t;
        snippet.first = marked.front();
        return snippet;
    }
    if (first.isEmpty())
        return {};
    qsizetype to = std::min(first.size(), kLength);
    while (to < first.size() && to > 0 && !first[to].isSpace())
        --to;
    return cut(first, 0, to > 0 ? to : std::min(first.size(), kLength), {});
}

namespace
{

qsizetype bytesOf(const QString &s)
{
    // The characters, the terminating null and the shared block's header.
    return s.isNull() ? 0 : (s.capacity() + 1) * qsizetype(sizeof(QChar)) + 16;
}

} // namespace

qsizetype DiaryIndex::MemoryBytes() const
{
    qsizetype bytes = qsizetype(m_entries.capacity() * sizeof(Entry));
    for (const Entry &e : m_entries)
        bytes += bytesOf(e.date) + bytesOf(e.when) + bytesOf(e.degree);
    bytes += qsizetype(m_words.capacity() * sizeof(Word));
    for (const Word &w : m_words)
        bytes += bytesOf(w.folded);
    // A hash node holds the key and the value; its span keeps an offset byte for each bucket.
    bytes += m_stemNumbers.capacity() * qsizetype(sizeof(QString) + sizeof(int) + 1);
    for (auto it = m_stemNumbers.cbegin(); it != m_stemNumbers.cend(); ++it)
        bytes += bytesOf(it.key());
    bytes += qsizetype(m_has.capacity() * sizeof(std::vector<int>));
    for (const std::vector<int> &has : m_has)
        bytes += qsizetype(has.capacity() * sizeof(int));
    return bytes;
}

} // namespace search
