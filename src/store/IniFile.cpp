#include "IniFile.h"

#include "AtomicSave.h"
#include "FileStamp.h"
#include "IniCodec.h"
#include "IniText.h"

#include <QScopeGuard>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace inifile;

// The file as last read, answering every read until its stamp says it is another. A look at
// the diary (its dates, an entry) needs only where its sections start and the one section asked
// for, read then from the very file that was looked through; whatever reads the whole diary or
// changes it holds its text.
struct TIniFile::Reading {
    explicit Reading(const DiskText &disk)
        : stamp(disk.stamp), whole(disk.state != DiskText::State::Unreadable), text(disk.bytes)
    {
    }
    Reading(const DiskText &disk, HeaderFinder::Index found)
        : stamp(disk.stamp), whole(disk.state != DiskText::State::Unreadable), text(QByteArray())
    {
        if (whole)
            index = std::move(found);
        else
            index.emplace();
    }

    bool held() const { return !index; }
    const HeaderList &headers() const { return index ? index->headers : text.headers(); }

    FileStamp stamp;
    // False when the file is there but could not be read through: it reads as an empty diary,
    // and the next look tries again.
    bool whole;
    Text text;                                // the whole text, when it is held
    std::optional<HeaderFinder::Index> index; // otherwise where its sections start
    mutable std::optional<Text> section;      // and the section last looked at
    mutable qsizetype sectionAt = -1;
    // The name last looked for among the headers, and its header: an entry is read key by key,
    // each read asking for the same section.
    mutable std::optional<QString> askedLast;
    mutable std::vector<Header>::const_iterator foundLast;
    mutable std::optional<QStringList> names;
};

// One write, kept so that a batch can be made again on a text another process saved meanwhile.
struct TIniFile::Change {
    enum Kind { Write, Erase } kind;
    QString section;
    QString ident;
    QString value;
};

// The batch's text as its writes have changed it, and the file's stamp when it was read.
struct TIniFile::Unsaved {
    FileStamp base;
    Text text;
    std::vector<Change> changes;
};

namespace
{

[[noreturn]] void failWrite(const QString &fileName)
{
    throw EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName));
}

[[noreturn]] void failRead(const QString &fileName)
{
    throw EIniFileException(QStringLiteral("Unable to read %1").arg(fileName));
}

// Refuses a name that cannot be stored as it stands: a date goes into its header as typed (the
// blanks at its ends included), a key name must read back exactly.
void checkName(const IniCodec &codec, const QString &name, bool isSection)
{
    const QString what = isSection ? QStringLiteral("Дата записи") : QStringLiteral("Имя поля");
    if (name.isEmpty() || (isSection && bareName(name).isEmpty()))
        throw EIniFileException(what + QStringLiteral(" не может быть пустой"));
    const QChar first = name.front();
    const QChar last = name.back();
    if (!isSection && (first.isSpace() || last.isSpace()))
        throw EIniFileException(
            QStringLiteral("%1 «%2» не может начинаться или кончаться пробелом").arg(what, name));
    for (const QChar ch : name) {
        if (IniCodec::isControlCharacter(ch.unicode()))
            throw EIniFileException(
                QStringLiteral("%1 не может содержать перевод строки или управляющие символы")
                    .arg(what));
    }
    if (!isSection && (name.contains(u'=') || first == u';' || first == u'['))
        throw EIniFileException(QStringLiteral("Недопустимое имя поля «%1»").arg(name));
    const QString bad = codec.firstUnrepresentable(name);
    if (!bad.isEmpty())
        throw EIniFileException(
            QStringLiteral(
                "%1 «%2» содержит символ «%3», который нельзя сохранить в файле дневника")
                .arg(what, name, bad));
}

// What a read gives for a missing key: the default without its trailing blanks.
QString defaultValue(const QString &Default)
{
    qsizetype end = Default.size();
    while (end > 0 && Default.at(end - 1).isSpace())
        --end;
    return Default.first(end);
}

} // namespace

TIniFile::TIniFile(const QString &FileName, Folder folder) : m_fileName(FileName), m_folder(folder)
{
}

TIniFile::~TIniFile() = default;

std::shared_ptr<TIniFile::Reading> TIniFile::reading(bool hold) const
{
    if (m_read && m_read->whole && (m_read->held() || !hold) &&
        m_read->stamp == FileStamp::Of(m_fileName))
        return m_read;
    m_read.reset();
    if (hold) {
        m_read = std::make_shared<Reading>(readDiary(m_fileName));
    } else {
        HeaderFinder finder;
        const DiskText disk =
            streamDiary(m_fileName, [&](QByteArrayView piece) { finder.add(piece); });
        m_read = std::make_shared<Reading>(disk, finder.finish());
    }
    return m_read;
}

struct TIniFile::Found {
    const Text *in;
    Text::Section s;
};

TIniFile::Found TIniFile::find(const QString &section, const QString &ident) const
{
    if (m_unsaved)
        return {&m_unsaved->text, m_unsaved->text.find(section, ident)};
    std::shared_ptr<Reading> read = reading(false);
    if (read->held())
        return {&read->text, read->text.find(section, ident)};
    const HeaderList &list = read->index->headers;
    if (read->askedLast != section) {
        read->foundLast = list.find(section);
        read->askedLast = section;
    }
    const auto match = read->foundLast;
    if (match == list.end())
        return {&read->text, {}};
    if (read->sectionAt != match->begin) {
        const qsizetype end = match + 1 != list.end() ? (match + 1)->begin : read->index->bodyEnd;
        auto piece = readPiece(m_fileName, read->stamp, match->begin, end);
        if (!piece) {
            // Another file, or another text, since the diary was looked through: read it whole
            // as it is now.
            read = reading(true);
            return {&read->text, read->text.find(section, ident)};
        }
        read->section.emplace(std::move(*piece), list.codec);
        read->sectionAt = match->begin;
    }
    return {&*read->section, read->section->find(section, ident)};
}

// The change a write makes to the text, or nothing when it would change nothing. The names are
// looked at first, then whether the file may be written at all.
std::optional<Splice> TIniFile::spliceFor(const Text &text, const Change &change) const
{
    if (change.kind == Change::Erase) {
        const auto s = text.find(change.section);
        if (!s.found)
            return std::nullopt;
        checkWritable(m_fileName);
        return Splice{s.begin, s.end, {}};
    }
    checkName(text.codec, change.section, true);
    checkName(text.codec, change.ident, false);
    checkWritable(m_fileName);
    const auto s = text.find(change.section, change.ident);
    if (s.key) {
        if (text.valueAt(s) == change.value)
            return std::nullopt;
        // The key keeps its spelling and the blanks around "=" that it was written with.
        QByteArray value = text.codec.encodeValue(change.value);
        // A value on the text's last line, which has no line break, is followed by one when it
        // ends in ^Z: at the very end of a file that byte is taken for an old editor's end mark,
        // and the value would read back without it.
        if (s.key->end == text.bodyEnd && value.endsWith('\x1A'))
            value += text.eol;
        return Splice{s.key->begin + s.valueBegin, s.key->end, value};
    }
    const QByteArray line =
        text.codec.encode(change.ident) + '=' + text.codec.encodeValue(change.value) + text.eol;
    if (s.found)
        return text.insertLines(s.appendAt, line);
    return text.insertLines(text.bodyEnd,
                            '[' + text.codec.encode(change.section) + ']' + text.eol + line);
}

void TIniFile::ReadSections(QStringList &Strings) const
{
    if (m_unsaved) {
        Strings = namesOf(m_unsaved->text.headers());
        return;
    }
    const auto read = reading(false);
    if (!read->names)
        read->names = namesOf(read->headers());
    Strings = *read->names;
}

bool TIniFile::ReadsInFull() const
{
    return reading(false)->whole;
}

bool TIniFile::SectionExists(const QString &Section) const
{
    return find(Section, {}).s.hasKey;
}

QString TIniFile::ReadString(const QString &Section, const QString &Ident,
                             const QString &Default) const
{
    const Found found = find(Section, Ident);
    return found.s.key ? found.in->valueAt(found.s) : defaultValue(Default);
}

QList<TIniFile::Entry> TIniFile::ReadEntries(const QStringList &Idents) const
{
    QList<Entry> entries;
    ReadEntries(Idents, [&entries](const QString &Section, const QStringList &Values) {
        entries.append(Entry{Section, Values});
    });
    return entries;
}

void TIniFile::ReadEntries(
    const QStringList &Idents,
    const std::function<void(const QString &Section, const QStringList &Values)> &visit) const
{
    ReadEntriesInOrder(
        Idents,
        [](const QStringList &Sections) {
            QList<qsizetype> all(Sections.size());
            std::iota(all.begin(), all.end(), 0);
            return all;
        },
        [&visit](const QString &Section, const QStringList &Values) {
            visit(Section, Values);
            return true;
        });
}

namespace
{

// Whether the lines base[from, end) hold a key line.
bool holdsKey(const char *base, qsizetype from, qsizetype end)
{
    bool found = false;
    forEachLineIn(base, from, end, [&](const Line &line) {
        found = Text::keyLine(QByteArrayView(base + line.begin, line.end - line.begin)).has_value();
        return !found;
    });
    return found;
}

// The values of the keys asked for in the lines base[from, end): the first line of each key,
// its name matched regardless of letter case; empty text for a key that is missing.
QStringList valuesIn(const Text &text, qsizetype from, qsizetype end, const QStringList &idents,
                     const QList<QByteArray> &encoded)
{
    QStringList values(idents.size(), QString());
    std::vector<bool> found(size_t(idents.size()), false);
    const char *base = text.data.constData();
    forEachLineIn(base, from, end, [&](const Line &line) {
        const QByteArrayView content(base + line.begin, line.end - line.begin);
        const auto key = Text::keyLine(content);
        if (!key)
            return true;
        qsizetype k = encoded.indexOf(key->name);
        if (k < 0) {
            const QString name = text.codec.decode(key->name);
            k = std::find_if(idents.begin(), idents.end(),
                             [&](const QString &ident) {
                                 return QString::compare(name, ident, Qt::CaseInsensitive) == 0;
                             }) -
                idents.begin();
        }
        if (k < idents.size() && !found[size_t(k)]) {
            found[size_t(k)] = true;
            values[k] = text.codec.decodeValue(
                content.sliced(key->valueBegin, key->valueEnd - key->valueBegin));
        }
        return true;
    });
    return values;
}

} // namespace

void TIniFile::ReadEntriesInOrder(
    const QStringList &Idents,
    const std::function<QList<qsizetype>(const QStringList &Sections)> &choose,
    const std::function<bool(const QString &Section, const QStringList &Values)> &visit) const
{
    // Held to the end: every entry visited comes from this one reading, whatever happens to the
    // file meanwhile.
    std::shared_ptr<Reading> read;
    if (!m_unsaved) {
        m_read.reset();
        read = reading(true);
        if (!read->whole)
            failRead(m_fileName);
    }
    const Text &text = m_unsaved ? m_unsaved->text : read->text;
    const HeaderList &headers = text.headers();
    const QStringList names = namesOf(headers);
    const char *base = text.data.constData();
    const auto endOf = [&](size_t i) {
        return i + 1 < headers.size() ? headers[i + 1].begin : text.bodyEnd;
    };
    // The first header of each name, as ReadEntries takes it, where it holds a key.
    std::vector<size_t> entries;
    QStringList sections;
    qsizetype next = 0;
    for (size_t i = 0; i < headers.size() && next < names.size(); ++i) {
        if (headers.name(headers[i]) != names[next])
            continue;
        ++next;
        const qsizetype end = endOf(i);
        if (holdsKey(base, std::min(headers[i].next, end), end)) {
            entries.push_back(i);
            sections.append(names[next - 1]);
        }
    }
    const QList<qsizetype> chosen = choose(sections);
    QList<QByteArray> encoded;
    for (const QString &ident : Idents)
        encoded.append(text.codec.encode(ident));
    for (const qsizetype place : chosen) {
        if (place < 0 || place >= sections.size())
            continue;
        const size_t i = entries[size_t(place)];
        const qsizetype end = endOf(i);
        if (!visit(sections[place],
                   valuesIn(text, std::min(headers[i].next, end), end, Idents, encoded)))
            return;
    }
}

void TIniFile::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    change({Change::Write, Section, Ident, Value});
}

void TIniFile::EraseSection(const QString &Section)
{
    change({Change::Erase, Section, {}, {}});
}

void TIniFile::change(const Change &change)
{
    if (m_batching) {
        changeInBatch(change);
        return;
    }
    std::shared_ptr<Reading> base;
    std::optional<Splice> splice;
    std::optional<FileStamp> saved;
    {
        DiskText known;
        if (m_read && m_read->whole && m_read->held()) {
            known.state = DiskText::State::Whole;
            known.bytes = m_read->text.data;
            known.stamp = m_read->stamp;
        }
        saved = saveAtomically(
            m_fileName, m_folder == Folder::CreatePrivate, known,
            [&](const DiskText &now) -> std::optional<Pieces> {
                base = m_read && m_read->whole && m_read->held() && m_read->stamp == now.stamp
                           ? m_read
                           : std::make_shared<Reading>(now);
                splice = spliceFor(base->text, change);
                if (!splice)
                    return std::nullopt;
                const QByteArrayView whole(base->text.data);
                return Pieces{whole.first(splice->begin), splice->bytes, whole.sliced(splice->end)};
            });
    }
    if (!saved) {
        m_read = base;
        return;
    }
    // What was saved is kept for the reads that follow: the text read, changed in place once
    // nothing else holds it.
    m_read.reset();
    base->text.apply(*splice);
    base->stamp = *saved;
    base->names.reset();
    m_read = std::move(base);
}

void TIniFile::changeInBatch(const Change &change)
{
    if (!m_unsaved) {
        // The batch starts from the file as it is, read whole: a change made to what little
        // could be read would lose the rest when saved.
        const auto read = reading(true);
        if (!read->whole)
            failWrite(m_fileName);
        const auto splice = spliceFor(read->text, change);
        if (!splice)
            return;
        // Taken over rather than copied: a diary of years is not held twice.
        m_read.reset();
        m_unsaved = std::make_unique<Unsaved>(Unsaved{read->stamp, std::move(read->text), {}});
        m_unsaved->text.apply(*splice);
        m_unsaved->changes.push_back(change);
        return;
    }
    const auto splice = spliceFor(m_unsaved->text, change);
    if (!splice)
        return;
    m_unsaved->text.apply(*splice);
    m_unsaved->changes.push_back(change);
}

void TIniFile::commit()
{
    const auto done = qScopeGuard([this] { endBatch(); });
    if (!m_unsaved)
        return;
    Unsaved &unsaved = *m_unsaved;
    // The file as the batch read it stands for itself: its bytes are not needed again, only
    // whether it is still the file on the disk.
    DiskText known;
    known.state = DiskText::State::Whole;
    known.stamp = unsaved.base;
    std::shared_ptr<Reading> fresh;
    const auto saved =
        saveAtomically(m_fileName, m_folder == Folder::CreatePrivate, known,
                       [&](const DiskText &now) -> std::optional<Pieces> {
                           if (now.stamp == unsaved.base) {
                               fresh.reset();
                               return Pieces{unsaved.text.data};
                           }
                           // Another process saved the diary since the batch read it: its writes
                           // are made again on what is there now, so that neither save is lost.
                           fresh = std::make_shared<Reading>(now);
                           bool changed = false;
                           for (const Change &change : unsaved.changes) {
                               if (const auto splice = spliceFor(fresh->text, change)) {
                                   fresh->text.apply(*splice);
                                   changed = true;
                               }
                           }
                           if (!changed)
                               return std::nullopt;
                           return Pieces{fresh->text.data};
                       });
    if (!saved) {
        m_read.reset();
        return;
    }
    if (!fresh) {
        DiskText none;
        fresh = std::make_shared<Reading>(none);
        fresh->text = std::move(unsaved.text);
    }
    fresh->stamp = *saved;
    fresh->names.reset();
    m_read = std::move(fresh);
}

void TIniFile::endBatch()
{
    m_batching = false;
    m_unsaved.reset();
}

TIniFile::Batch::Batch(TIniFile &file) : m_file(&file)
{
    // A second batch would end the first one's when it ends, and its writes would go to the disk
    // one by one after all.
    if (file.m_batching)
        throw std::logic_error("TIniFile::Batch: a batch is already open on this diary file");
    file.m_batching = true;
}

TIniFile::Batch::~Batch()
{
    if (m_file)
        m_file->endBatch();
}

void TIniFile::Batch::Commit()
{
    if (TIniFile *file = std::exchange(m_file, nullptr))
        file->commit();
}
