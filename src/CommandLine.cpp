/*
 * Handles the command line before any window exists. RunCommandLine turns argv into strings, and
 * parse builds a Request from them, checking as it goes. Bad input throws UsageError, which
 * becomes exit status 2. Help and version are printed at once. An export runs runExport: it checks
 * dates, order and format, then creates a Qt application (a GUI one drawing offscreen for PDF) and
 * streams the diary into the output file. A failed read or write gives status 1. When nothing but
 * Qt's own options was given, nothing is returned and the window starts.
 */
#include "CommandLine.h"

#include "export/DiaryExport.h"
#include "export/DiaryPages.h"
#include "rtl/SysUtils.h"
#include "stats/DiaryStats.h"
#include "store/DiaryHome.h"
#include "store/IniFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace
{

// Printed unchanged by --help; the exit codes it lists are the ones RunCommandLine and runExport
// return.
const char kHelp[] =
    "Использование: velnora [--export ФАЙЛ [--format html|pdf|txt|md] [--from ДАТА] [--to ДАТА]\n"
    "                       [--order newest|oldest] [--diary ФАЙЛ]]\n"
    "\n"
    "Дневник сна. Без параметров открывает окно дневника.\n"
    "\n"
    "  --export ФАЙЛ     записать записи дневника в ФАЙЛ, не открывая окна (дисплей не нужен)\n"
    "  --format ФОРМАТ   html (веб-страница), pdf (страницы A4), txt (простой текст) или\n"
    "                    md (Markdown); без него формат берётся по окончанию имени ФАЙЛА\n"
    "  --from ДАТА       только записи начиная с этой даты\n"
    "  --to ДАТА         только записи до этой даты включительно\n"
    "  --order ПОРЯДОК   newest: сначала новые (так по умолчанию), oldest: сначала старые\n"
    "  --diary ФАЙЛ      какой дневник читать; без него тот, что открывает окно\n"
    "  --help            показать эту справку\n"
    "  --version         показать версию\n"
    "\n"
    "ДАТА пишется как 2026-12-13 или в коротком формате даты, как в списке дат (13.12.2026).\n"
    "С диапазоном дат записи, название которых не дата, не выводятся. Файл пишется рядом и\n"
    "подменяет старый только целиком; новый файл доступен только вам.\n"
    "Код выхода: 0 - готово, 1 - дневник не прочитан или файл не записан, 2 - неверные "
    "параметры.\n";

// Options of Qt's own that the application reads; those marked take a value, after the option
// or, for the style ones, after "=" ("-style=Fusion").
struct QtOption {
    // Compared against the option with its leading dashes and any "=value" already stripped.
    const char *name;
    // When set and no "=" was used, parse skips the next argument as this option's value.
    bool takesValue;
    // Only these may carry "=": "-platform=xcb" is reported as unknown, while "-style=Fusion"
    // passes.
    bool valueAfterEquals = false;
};
// Used only so that Qt's options are not rejected; parse forwards nothing, since main hands the
// untouched argv to the application.
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"display", true},
    {"geometry", true},
    {"style", true, true},
    {"stylesheet", true, true},
    {"session", true},
    {"name", true},
    {"title", true},
    {"visual", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
};

// Thrown by parse, dateOption and runExport; RunCommandLine catches it, prints the message with a
// pointer to --help, and returns 2.
class UsageError
{
public:
    explicit UsageError(QString message) : message(std::move(message)) {}
    QString message;
};

void printLine(FILE *stream, const QString &text)
{
    // Converted to the local 8-bit encoding so the console shows the Cyrillic text as the terminal
    // expects.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

// A null string means the option was not given; parse rejects empty values, so a non-null field
// always holds text.
struct Request {
    bool help = false;
    bool version = false;
    QString exportTo;
    QString format;
    QString from;
    QString to;
    QString order;
    QString diary;
    // Cleared by any option of ours; while it stays true, RunCommandLine returns nothing so the
    // window opens.
    bool qtOnly = true; // nothing but Qt's own options
};

Request parse(const QStringList &args)
{
    Request request;
    // Takes the value from "--opt=value" or from the next argument, advancing i past it. A second
    // use of the option, a missing value, a following "--..." or an empty value ("--from=") all
    // throw.
    const auto ours = [&](const QString &name, QString &into, qsizetype &i, const QString &inline_,
                          bool hasInline) {
        if (!into.isNull())
            throw UsageError(QStringLiteral("параметр --%1 указан дважды").arg(name));
        if (hasInline) {
            into = inline_;
        } else {
            if (i + 1 >= args.size() || args[i + 1].startsWith(QStringLiteral("--")))
                throw UsageError(QStringLiteral("после --%1 нужно значение").arg(name));
            into = args[++i];
        }
        if (into.isEmpty())
            throw UsageError(QStringLiteral("у --%1 пустое значение").arg(name));
    };
    // Index 0 is the program name.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        QString name = arg;
        QString value;
        bool hasValue = false;
        if (name.startsWith(QStringLiteral("--"))) {
            name = name.mid(2);
            const qsizetype eq = name.indexOf(u'=');
            if (eq >= 0) {
                value = name.mid(eq + 1);
                name.truncate(eq);
                hasValue = true;
            }
            const std::pair<const char *, QString *> withValue[] = {
                {"export", &request.exportTo}, {"format", &request.format},
                {"from", &request.from},       {"to", &request.to},
                {"order", &request.order},     {"diary", &request.diary}};
            bool known = false;
            // Option names are distinct, so at most one of these matches.
            for (const auto &[option, into] : withValue) {
                if (name == QLatin1StringView(option)) {
                    ours(name, *into, i, value, hasValue);
                    known = true;
                }
            }
            // "--help=x" is not taken here; having a value, it falls through to the Qt table,
            // finds no match and is reported unknown.
            if (!known && !hasValue && (name == u"help" || name == u"version")) {
                (name == u"help" ? request.help : request.version) = true;
                known = true;
            }
            if (known) {
                request.qtOnly = false;
                continue;
            }
        } else if (arg == u"-h") {
            request.help = true;
            request.qtOnly = false;
            continue;
        } else if (name.startsWith(u'-') && name.size() > 1) {
            name = name.mid(1);
        } else {
            throw UsageError(QStringLiteral("лишний аргумент «%1»").arg(arg));
        }
        // One of Qt's own, as "-style Fusion", "--style Fusion" or "-style=Fusion"?
        const qsizetype eq = name.indexOf(u'=');
        // Covers both "--style=Fusion", whose value was split off above, and "-style=Fusion".
        const bool valueAfterEquals = hasValue || eq >= 0;
        if (eq >= 0)
            name.truncate(eq);
        bool qt = false;
        for (const QtOption &option : kQtOptions) {
            if (name == QLatin1StringView(option.name) &&
                (!valueAfterEquals || option.valueAfterEquals)) {
                qt = true;
                // For "-platform offscreen" this consumes both arguments; "-platform" at the very
                // end throws.
                if (option.takesValue && !valueAfterEquals && ++i >= args.size())
                    throw UsageError(QStringLiteral("после %1 нужно значение").arg(arg));
            }
        }
        if (!qt)
            throw UsageError(QStringLiteral("неизвестный параметр «%1»").arg(arg));
    }
    // Selection options are only meaningful for an export, so they are refused on their own.
    if (request.exportTo.isNull()) {
        for (const QString *given :
             {&request.format, &request.from, &request.to, &request.order, &request.diary}) {
            if (!given->isNull())
                throw UsageError(QStringLiteral("--format, --from, --to, --order и --diary "
                                                "задаются только вместе с --export"));
        }
    }
    return request;
}

QDate dateOption(const QString &text, const stats::DateReader &dates)
{
    // ISO first; only if that fails is the user's short date format tried.
    QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        date = dates.read(text);
    if (!date.isValid())
        throw UsageError(QStringLiteral("«%1» - не дата: пишите 2026-12-13 или %2")
                             .arg(text, DateToStr(QDate(2026, 12, 13))));
    return date;
}

// Every usage check comes before any Qt application is created, so a UsageError leaves nothing to
// tear down.
int runExport(const Request &request, int argc, char **argv)
{
    const stats::DateReader dates(ShortDateFormat(), QLocale());
    exporting::Selection selection;
    if (!request.from.isNull())
        selection.from = dateOption(request.from, dates);
    if (!request.to.isNull())
        selection.to = dateOption(request.to, dates);
    // Equal dates pass and select a single day.
    if (!selection.from.isNull() && !selection.to.isNull() && selection.from > selection.to)
        throw UsageError(QStringLiteral("дата --from позже даты --to"));
    if (request.order == u"oldest")
        selection.order = exporting::Order::OldestFirst;
    else if (!request.order.isNull() && request.order != u"newest")
        throw UsageError(
            QStringLiteral("порядок «%1» не знаком: newest или oldest").arg(request.order));
    std::optional<exporting::Format> format;
    if (!request.format.isNull()) {
        format = exporting::FormatNamed(request.format);
        if (!format)
            throw UsageError(
                QStringLiteral("формат «%1» не знаком: html, pdf, txt или md").arg(request.format));
    } else {
        // Without --format, the output file's name decides: "diary.md" gives Markdown, while a
        // name with no known ending throws.
        format = exporting::FormatOfFile(request.exportTo);
        if (!format)
            throw UsageError(QStringLiteral("по имени «%1» формат не понять: укажите --format "
                                            "html, pdf, txt или md")
                                 .arg(request.exportTo));
    }

    // Pages need fonts and a text layout, which a GUI application brings; drawn on no screen,
    // so that no display is needed.
    static char platformOption[] = "-platform";
    // These are writable static arrays because argv holds char*, and Qt needs argc and argv to
    // stay valid while the application lives.
    static char offscreen[] = "offscreen";
    int appArgc = 3;
    // Only the program name and "-platform offscreen" reach the GUI application; the user's
    // arguments do not.
    char *appArgv[] = {argv[0], platformOption, offscreen, nullptr};
    // What goes wrong is said in one line of our own; Qt's notes about the session it runs in (no
    // runtime folder under cron, say) are not for this output.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        // All messages except fatal ones are dropped.
        if (type == QtFatalMsg)
            printLine(stderr, QStringLiteral("velnora: ") + message);
    });
    std::unique_ptr<QCoreApplication> application;
    // PDF pages need the fonts and text layout of a GUI application; the text formats need only a
    // core application.
    if (*format == exporting::Format::Pdf)
        application = std::make_unique<QGuiApplication>(appArgc, appArgv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);

    // Computed after the application exists, because applicationFilePath needs an instance.
    // Without --diary, the diary is found next to the executable.
    const QString diaryPath =
        !request.diary.isNull()
            ? QFileInfo(request.diary).absoluteFilePath()
            : DiaryFileName(ExtractFilePath(QCoreApplication::applicationFilePath()));
    const QFileInfo diaryFile(diaryPath);
    if (!diaryFile.exists()) {
        printLine(stderr, QStringLiteral("velnora: дневника %1 нет").arg(diaryPath));
        return 1;
    }
    // A FIFO or a device given for the diary would be waited on for ever; a folder cannot be read.
    if (!diaryFile.isFile()) {
        printLine(stderr, QStringLiteral("velnora: Unable to read %1").arg(diaryPath));
        return 1;
    }
    // Diary reading and file writing report failures as Exception; they, like running out of
    // memory, give status 1.
    try {
        const TIniFile diary(diaryPath);
        const auto heading = [&](qsizetype entries) {
            // Receives the count of exported entries, so the heading can state it together with
            // the selected range.
            return exporting::MakeHeading(entries, selection, ShortDateFormat(), QLocale());
        };
        // Each entry is written as soon as it is read: a diary of many years is never held twice.
        exporting::WriteFile(request.exportTo, diaryPath, [&](QIODevice &out) {
            // PdfWriter draws pages; TextWriter serves html, txt and md, told which by the format.
            const std::unique_ptr<exporting::Writer> writer =
                *format == exporting::Format::Pdf ? exporting::PdfWriter(out)
                                                  : exporting::TextWriter(out, *format);
            return exporting::Export(*writer, diary, dates, selection, heading);
        });
    } catch (const Exception &e) {
        printLine(stderr, QStringLiteral("velnora: ") + e.Message());
        return 1;
    } catch (const std::bad_alloc &) {
        printLine(stderr, QStringLiteral("velnora: Out of memory"));
        return 1;
    }
    return 0;
}

} // namespace

std::optional<int> RunCommandLine(int argc, char **argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    try {
        const Request request = parse(args);
        if (request.help) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (request.version) {
            std::puts("velnora " VELNORA_VERSION);
            return 0;
        }
        if (!request.exportTo.isNull())
            return runExport(request, argc, argv);
        // For example, "velnora -style Fusion" and "velnora" alone both come here.
        if (request.qtOnly)
            return std::nullopt;
        return 0;
    } catch (const UsageError &e) {
        printLine(stderr, QStringLiteral("velnora: %1 (velnora --help: справка)").arg(e.message));
        return 2;
    }
}
