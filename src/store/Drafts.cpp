#include "Drafts.h"

#include "AtomicSave.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QScopeGuard>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QString kFormat = QStringLiteral("velnora-drafts");
constexpr int kVersion = 1;
constexpr int kLockWaitMs = 2000;

QString stamp(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QJsonObject toJson(const Draft &d)
{
    return QJsonObject{{QStringLiteral("time"), stamp(d.Time)},
                       {QStringLiteral("date"), d.Date},
                       {QStringLiteral("when"), d.When},
                       {QStringLiteral("feelings"), d.Feelings},
                       {QStringLiteral("description"), d.Description},
                       {QStringLiteral("seen"), d.Seen},
                       {QStringLiteral("interpretation"), d.Interpretation},
                       {QStringLiteral("degree"), d.Degree}};
}

// A draft as written, or nothing when the object is not one (a field missing or of another kind).
std::optional<Draft> fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    Draft d;
    const std::pair<const char *, QString *> fields[] = {
        {"date", &d.Date},         {"when", &d.When},
        {"feelings", &d.Feelings}, {"description", &d.Description},
        {"seen", &d.Seen},         {"interpretation", &d.Interpretation},
        {"degree", &d.Degree}};
    for (const auto &[name, field] : fields) {
        const QJsonValue v = o.value(QLatin1StringView(name));
        if (!v.isString())
            return std::nullopt;
        *field = v.toString();
    }
    d.Time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    if (!d.Time.isValid())
        return std::nullopt;
    return d;
}

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

// The system's start: a process number noted before the last boot names nothing now, whoever
// has it since.
const QString &bootId()
{
    static const QString id = QString::fromLatin1(
        readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed());
    return id;
}

// When the process started, in clock ticks since the boot; 0 when the system does not tell. A
// process number handed out again goes with another start.
qint64 startOf(qint64 pid)
{
    const QByteArray stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The name in brackets may hold blanks and brackets of its own; the fields after it do not.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // After the name: the state, then the numbers, the start being the 22nd field of the line.
    constexpr int kStart = 22 - 3;
    return fields.size() > kStart ? fields.at(kStart).toLongLong() : 0;
}

// A whole number from the file, or 0 for anything else: a number beyond those a double holds
// exactly (a file edited by hand) is not forced into an integer.
qint64 count(const QJsonValue &value)
{
    constexpr double kExact = 9007199254740992.0; // 2^53
    const double d = value.toDouble();
    return d >= 0 && d <= kExact ? qint64(d) : 0;
}

bool isRunning(const TDraftFile::Process &p)
{
    if (p.pid <= 0 || p.pid > std::numeric_limits<pid_t>::max())
        return false;
    if (!p.boot.isEmpty() && !bootId().isEmpty() && p.boot != bootId())
        return false;
    if (::kill(pid_t(p.pid), 0) != 0 && errno != EPERM)
        return false;
    const qint64 started = p.started ? startOf(p.pid) : 0;
    return !started || started == p.started;
}

// Takes the folder's lock for as long as it lives. Gives up waiting after a moment rather than
// hang the window; a change made without the lock could write over another copy's, so none is
// made then.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder)
    {
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        const QDeadlineTimer deadline(kLockWaitMs);
        while (!(m_held = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0) && !deadline.hasExpired())
            QThread::msleep(5);
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // lets the lock go as well
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    bool Held() const { return m_held; }

    // The new file's name in the folder reaches the disk too.
    void sync() const
    {
        if (m_fd >= 0)
            ::fsync(m_fd);
    }

private:
    int m_fd = -1;
    bool m_held = false;
};

} // namespace

TDraftFile::Process TDraftFile::Process::This()
{
    const qint64 pid = QCoreApplication::applicationPid();
    return {pid, bootId(), startOf(pid)};
}

bool Draft::SameText(const Draft &o) const
{
    return Date == o.Date && When == o.When && Feelings == o.Feelings &&
           Description == o.Description && Seen == o.Seen && Interpretation == o.Interpretation &&
           Degree == o.Degree;
}

struct TDraftFile::Contents {
    struct Pending {
        QString copy;
        Process process;
        Draft draft;
    };
    // A draft set aside, and when. A draft left behind by a crash is set aside when the next
    // copy takes it over, which may be long after it was typed: its age counts from then, so
    // that the user sees it at least once.
    struct Aside {
        Draft draft;
        QDateTime at;
    };
    QList<Pending> pending;
    QList<Aside> discarded; // newest first

    void setAside(const Draft &d, const QDateTime &at)
    {
        discarded.removeIf([&d](const Aside &old) { return old.draft.SameText(d); });
        discarded.prepend({d, std::max(at, d.Time)});
    }

    void prune(const QDateTime &now)
    {
        const QDateTime oldest = now.addDays(-kMaxAgeDays);
        std::stable_sort(discarded.begin(), discarded.end(), [](const Aside &a, const Aside &b) {
            return a.draft.Time > b.draft.Time;
        });
        discarded.removeIf([&oldest](const Aside &a) { return a.at < oldest; });
        if (discarded.size() > kKept)
            discarded.resize(kKept);
    }

    QList<Draft> drafts() const
    {
        QList<Draft> list;
        list.reserve(discarded.size());
        for (const Aside &a : discarded)
            list.append(a.draft);
        return list;
    }
};

TDraftFile::TDraftFile(const QString &diaryFileName, TIniFile::Folder folder)
    : m_fileName(FileNameFor(diaryFileName)), m_folder(folder),
      m_copy(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

QString TDraftFile::FileNameFor(const QString &diaryFileName)
{
    return diaryFileName + QStringLiteral(".drafts");
}

std::optional<TDraftFile::Contents> TDraftFile::read() const
{
    // No link is followed and no pipe waited on: only a regular file of the user's own is read.
    const int fd = ::open(QFile::encodeName(m_fileName).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::optional(Contents{}) : std::nullopt;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_size > kMaxBytes)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes)
        return std::nullopt;

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject root = doc.object();
    if (error.error != QJsonParseError::NoError || !doc.isObject() ||
        root.value(QStringLiteral("format")).toString() != kFormat)
        return std::nullopt;
    Contents c;
    for (const QJsonValue &v : root.value(QStringLiteral("pending")).toArray()) {
        const QJsonObject o = v.toObject();
        const std::optional<Draft> d = fromJson(o.value(QStringLiteral("draft")));
        if (!d)
            continue;
        // Files written before the boot and the start were noted have the number alone.
        const Process process{count(o.value(QStringLiteral("pid"))),
                              o.value(QStringLiteral("boot")).toString(),
                              count(o.value(QStringLiteral("started")))};
        c.pending.append({o.value(QStringLiteral("copy")).toString(), process, *d});
    }
    for (const QJsonValue &v : root.value(QStringLiteral("discarded")).toArray()) {
        if (const std::optional<Draft> d = fromJson(v)) {
            const QDateTime aside = QDateTime::fromString(
                v.toObject().value(QStringLiteral("aside")).toString(), Qt::ISODateWithMs);
            c.discarded.append({*d, aside.isValid() ? std::max(aside, d->Time) : d->Time});
        }
    }
    return c;
}

bool TDraftFile::change(const std::function<bool(Contents &)> &edit)
{
    const QFileInfo target(m_fileName);
    const QString folder = target.absolutePath();
    if (m_folder == TIniFile::Folder::CreatePrivate && !inifile::makePrivateFolder(folder))
        return false;
    const FolderLock lock(folder);
    if (!lock.Held())
        return false;
    // A file that is not ours to read is not ours to keep either: it gives way to a new one.
    Contents contents = read().value_or(Contents{});
    if (!edit(contents))
        return true;

    const auto serialized = [&contents] {
        QJsonArray pending;
        for (const Contents::Pending &p : std::as_const(contents.pending))
            pending.append(QJsonObject{{QStringLiteral("copy"), p.copy},
                                       {QStringLiteral("pid"), double(p.process.pid)},
                                       {QStringLiteral("boot"), p.process.boot},
                                       {QStringLiteral("started"), double(p.process.started)},
                                       {QStringLiteral("draft"), toJson(p.draft)}});
        QJsonArray discarded;
        for (const Contents::Aside &a : std::as_const(contents.discarded)) {
            QJsonObject o = toJson(a.draft);
            if (a.at != a.draft.Time)
                o.insert(QStringLiteral("aside"), stamp(a.at));
            discarded.append(o);
        }
        return QJsonDocument(QJsonObject{{QStringLiteral("format"), kFormat},
                                         {QStringLiteral("version"), kVersion},
                                         {QStringLiteral("pending"), pending},
                                         {QStringLiteral("discarded"), discarded}})
            .toJson(QJsonDocument::Indented);
    };
    // A file too big would not be read back: the oldest drafts give way to the new one, and one
    // that cannot fit at all is not written over the others.
    QByteArray bytes = serialized();
    while (bytes.size() > kMaxBytes && !contents.discarded.isEmpty()) {
        contents.discarded.removeLast();
        bytes = serialized();
    }
    if (bytes.size() > kMaxBytes)
        return false;

    // QSaveFile would write through a link to wherever it points; a link, a pipe or anything else
    // that is not a regular file of ours goes first, and the new file takes its place.
    struct stat st {
    };
    const QByteArray path = QFile::encodeName(target.absoluteFilePath());
    if (::lstat(path.constData(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) &&
        ::unlink(path.constData()) != 0)
        return false;
    QSaveFile file(target.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    lock.sync();
    return true;
}

bool TDraftFile::Keep(const Draft &state)
{
    if (m_kept && m_kept->SameText(state))
        return true;
    const bool kept = change([&](Contents &c) {
        c.pending.removeIf([this](const Contents::Pending &p) { return p.copy == m_copy; });
        // Who this copy is, asked of the system when first needed rather than at start-up.
        if (!m_process)
            m_process = Process::This();
        c.pending.append({m_copy, *m_process, state});
        c.prune(state.Time);
        return true;
    });
    if (kept)
        m_kept = state;
    return kept;
}

bool TDraftFile::EndPending()
{
    if (!m_kept)
        return true;
    const bool ended = change([this](Contents &c) {
        return c.pending.removeIf([this](const Contents::Pending &p) { return p.copy == m_copy; }) >
               0;
    });
    if (ended)
        m_kept.reset();
    return ended;
}

bool TDraftFile::SetAside(const Draft &state)
{
    const bool done = change([&](Contents &c) {
        c.pending.removeIf([this](const Contents::Pending &p) { return p.copy == m_copy; });
        c.setAside(state, state.Time);
        c.prune(state.Time);
        return true;
    });
    if (done)
        m_kept.reset();
    return done;
}

int TDraftFile::TakeOverLeftBehind(const QDateTime &now)
{
    // Looked at first without the lock: a start-up with nothing left behind writes nothing, and
    // makes no folder.
    const std::optional<Contents> found = read();
    if (!found || std::none_of(found->pending.begin(), found->pending.end(),
                               [this](const Contents::Pending &p) {
                                   return p.copy != m_copy && !isRunning(p.process);
                               }))
        return 0;
    int taken = 0;
    change([&](Contents &c) {
        // Each copy asked after once: whether it runs is read from the system.
        QList<Contents::Pending> running;
        for (const Contents::Pending &p : std::as_const(c.pending)) {
            if (p.copy != m_copy && !isRunning(p.process)) {
                c.setAside(p.draft, now);
                ++taken;
            } else {
                running.append(p);
            }
        }
        c.pending = std::move(running);
        c.prune(now);
        return taken > 0;
    });
    return taken;
}

QList<Draft> TDraftFile::Recent(const QDateTime &now) const
{
    Contents c = read().value_or(Contents{});
    for (const Contents::Pending &p : std::as_const(c.pending)) {
        if (p.copy != m_copy)
            c.discarded.append({p.draft, p.draft.Time});
    }
    c.prune(now);
    return c.drafts();
}
