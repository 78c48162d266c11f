#include "Words.h"

#include <libstemmer.h>

#include <QLibrary>
#include <QSet>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace words
{
namespace
{

// The Snowball library is opened the first time a word is stemmed rather than when the program
// starts: most starts of the diary only show an entry, and its tables are large enough to slow
// every start down. Without it, words are compared folded, unstemmed.
struct Snowball {
    decltype(&sb_stemmer_new) create = nullptr;
    decltype(&sb_stemmer_delete) destroy = nullptr;
    decltype(&sb_stemmer_stem) stem = nullptr;
    decltype(&sb_stemmer_length) length = nullptr;

    Snowball()
    {
        QLibrary library(QStringLiteral(VELNORA_STEMMER_NAME),
                         QStringLiteral(VELNORA_STEMMER_VERSION));
        if (!library.load()) {
            qWarning("Words are compared without their endings: %s",
                     qUtf8Printable(library.errorString()));
            return;
        }
        // Resolved together: a library that lacks one is not used at all. It stays loaded for
        // as long as the program runs.
        const auto find = [&library](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                library.resolve(name));
            return function != nullptr;
        };
        if (!(find(create, "sb_stemmer_new") && find(destroy, "sb_stemmer_delete") &&
              find(stem, "sb_stemmer_stem") && find(length, "sb_stemmer_length")))
            create = nullptr;
    }
};

const Snowball &snowball()
{
    static const Snowball library;
    return library;
}

struct StemmerDeleter {
    void operator()(sb_stemmer *s) const { snowball().destroy(s); }
};

// The stemmer keeps its working buffers between calls; one per thread.
sb_stemmer *russian()
{
    thread_local std::unique_ptr<sb_stemmer, StemmerDeleter> stemmer(
        snowball().create ? snowball().create("russian", "UTF_8") : nullptr);
    return stemmer.get();
}

bool hasCyrillic(QStringView word)
{
    for (const QChar ch : word) {
        if (ch.script() == QChar::Script_Cyrillic)
            return true;
    }
    return false;
}

} // namespace

QList<Span> Split(QStringView text)
{
    QList<Span> out;
    ForEachWord(text, [&](qsizetype begin, qsizetype length) { out.append({begin, length}); });
    return out;
}

QString Fold(QStringView word)
{
    // Composed first: a letter pasted as a base and a combining mark ("е" and U+0308, "и" and
    // U+0306) is the same letter as the one typed. Only a word with such a mark needs it.
    QString folded = word.toString();
    if (std::any_of(word.begin(), word.end(), [](QChar c) { return c.isMark(); }))
        folded = folded.normalized(QString::NormalizationForm_C);
    folded = folded.toLower();
    folded.replace(u'ё', u'е');
    return folded;
}

QString Stem(QStringView word)
{
    const QString folded = Fold(word);
    sb_stemmer *stemmer = russian();
    if (!stemmer || !hasCyrillic(folded))
        return folded;
    const QByteArray utf8 = folded.toUtf8();
    const sb_symbol *stem = snowball().stem(
        stemmer, reinterpret_cast<const sb_symbol *>(utf8.constData()), int(utf8.size()));
    if (!stem)
        return folded;
    return QString::fromUtf8(reinterpret_cast<const char *>(stem), snowball().length(stemmer));
}

bool IsCommon(QStringView folded)
{
    // Pronouns, prepositions, conjunctions, particles and the most common verbs of a dream
    // account ("был", "видел", "снилось"): they come back in every entry and mean nothing.
    static const QSet<QString> common = [] {
        QSet<QString> set;
        const char *const list[] = {
            "а",        "без",     "более",  "бы",     "был",      "была",     "были",
            "было",     "быть",    "в",      "вам",    "вас",      "весь",     "во",
            "вот",      "все",     "всё",    "всего",  "всех",     "вы",       "где",
            "да",       "даже",    "для",    "до",     "его",      "ее",       "её",
            "если",     "есть",    "еще",    "ещё",    "же",       "за",       "здесь",
            "и",        "из",      "или",    "им",     "их",       "к",        "как",
            "какой",    "когда",   "кто",    "ли",     "либо",     "мне",      "меня",
            "мной",     "мы",      "на",     "над",    "надо",     "наш",      "не",
            "него",     "нее",     "неё",    "нет",    "ни",       "них",      "но",
            "ну",       "о",       "об",     "однако", "он",       "она",      "они",
            "оно",      "от",      "очень",  "по",     "под",      "после",    "при",
            "про",      "с",       "сам",    "со",     "так",      "также",    "такой",
            "там",      "те",      "тем",    "то",     "того",     "тоже",     "той",
            "только",   "том",     "ты",     "у",      "уже",      "хотя",     "чего",
            "чей",      "чем",     "что",    "чтобы",  "эта",      "эти",      "это",
            "этот",     "я",       "меня",   "мой",    "моя",      "моё",      "мои",
            "свой",     "своя",    "свои",   "себя",   "себе",     "тут",      "потом",
            "очень",    "видел",   "видела", "видели", "снилось",  "снился",   "снилась",
            "снились",  "сон",     "сне",    "сна",    "снах",     "сны",      "который",
            "которая",  "которые", "где-то", "кто-то", "что-то",   "какой-то", "какая-то",
            "какие-то", "ещё",     "один",   "одна",   "одно",     "два",      "две",
            "три",      "будто",   "словно", "вдруг",  "почему-то"};
        for (const char *w : list)
            set.insert(Fold(QString::fromUtf8(w)));
        return set;
    }();
    return common.contains(folded.toString());
}

} // namespace words
