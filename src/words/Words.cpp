#include "Words.h"

#include <libstemmer.h>

#include <QSet>

#include <memory>

namespace words
{
namespace
{

struct StemmerDeleter {
    void operator()(sb_stemmer *s) const { sb_stemmer_delete(s); }
};

// The stemmer keeps its working buffers between calls; one per thread.
sb_stemmer *russian()
{
    thread_local std::unique_ptr<sb_stemmer, StemmerDeleter> stemmer(
        sb_stemmer_new("russian", "UTF_8"));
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
    QString folded = word.toString().toLower();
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
    const sb_symbol *stem = sb_stemmer_stem(
        stemmer, reinterpret_cast<const sb_symbol *>(utf8.constData()), int(utf8.size()));
    if (!stem)
        return folded;
    return QString::fromUtf8(reinterpret_cast<const char *>(stem), sb_stemmer_length(stemmer));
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
