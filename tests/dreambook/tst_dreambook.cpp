/*
 * Checks dreambook::Book against two small made-up books and the shipped dictionary: how its text
 * is cut into entries of four parts, how a typed prefix, a word or a whole dream text is matched
 * to headwords, and how MayBeInBook and StemsOf judge a selection. Each test builds its own Book
 * from a QString, so rows share nothing. Results are turned into strings by describe() and
 * describeAll(), so a whole index or list of matches is compared in one QCOMPARE and a failure
 * shows which entries differ.
 */
#include "dreambook/DreamBook.h"

#include <QFile>
#include <QTest>

using dreambook::Book;
using dreambook::Part;

namespace
{

// A dream book of a few entries in each of the four parts, wrapped as the real one is. The short
// part has a wrapped line that starts with a capital and holds a dash ("Москвы - ") and must not
// count as an entry: it is in the group of "Д".
// clang-format off
const QString kSmallBook = QStringList{
    QStringLiteral("     Абажур (бумажный): видеть целым - к тихим"), // 0
    QStringLiteral("вечерам; порванный - к размолвке."),     // 1
    QStringLiteral("     Вода: пить чистую - к здоровью; мутная -"), // 2
    QStringLiteral("к хлопотам."),                           // 3
    QStringLiteral("     Дом: строить - к переменам."),      // 4
    QStringLiteral("     Ёлка: наряжать - к празднику."),    // 5
    QStringLiteral("     Змей (воздушный): запускать - к мечтам."), // 6
    QStringLiteral("     Змея: видеть - к измене."),         // 7
    QStringLiteral(""),                                      // 8
    QStringLiteral(""),                                      // 9
    QStringLiteral(""),                                      // 10
    QStringLiteral("                      СОННИК"),          // 11
    QStringLiteral(""),                                      // 12
    QStringLiteral("Дни от новолуния"),                      // 13
    QStringLiteral(""),                                      // 14
    QStringLiteral("1. Сон первого дня сбывается"),          // 15
    QStringLiteral("к радости."),                            // 16
    QStringLiteral("2. Второй день даёт сны пустые."),       // 17
    QStringLiteral("12. Двенадцатый день - к дороге."),      // 18
    QStringLiteral(""),                                      // 19
    QStringLiteral(""),                                      // 20
    QStringLiteral(""),                                      // 21
    QStringLiteral("Вода - к переменам"),                    // 22
    QStringLiteral("Вода мутная - к ссоре"),                 // 23
    QStringLiteral(""),                                      // 24
    QStringLiteral("Дом горит - к вестям из"),               // 25
    QStringLiteral("Москвы - скорым"),                       // 26
    QStringLiteral("Дом - достаток"),                        // 27
    QStringLiteral(""),                                      // 28
    QStringLiteral("Змея - враги"),                          // 29
    QStringLiteral(""),                                      // 30
    QStringLiteral(""),                                      // 31
    QStringLiteral(""),                                      // 32
    QStringLiteral("ВОДА - чистая к радости, мутная"),       // 33
    QStringLiteral("к горю"),                                // 34
    QStringLiteral(""),                                      // 35
    QStringLiteral("ДОМ - новый к переменам"),               // 36
    QStringLiteral(""),                                      // 37
    QStringLiteral("ЗМЕЯ - хитрый враг"),                    // 38
    QStringLiteral(""),                                      // 39
}.join(u'\n');
// clang-format on

// Entries of unusual form: pointers to other entries (through another pointer, to nothing, round
// in a circle, to a headword by its plain name), a headword that is only a qualifier or only
// common words, and things that share a stem but not a form.
// clang-format off
const QString kOddBook = QStringList{
    QStringLiteral("     (бумажный): шуршит - к слухам."),   // 0
    QStringLiteral("     Вода: пить - к здоровью."),         // 1
    QStringLiteral("     Голый: см. Нагота."),               // 2
    QStringLiteral("     Змей (воздушный): к мечтам."),      // 3
    QStringLiteral("     Кольцо: см. Круг."),                // 4
    QStringLiteral("     Круг: см. Кольцо."),                // 5
    QStringLiteral("     Нагой: см. Голый."),                // 6
    QStringLiteral("     Нагота: стыдиться - к огласке."),   // 7
    QStringLiteral("     Пустота: см. Ничто."),              // 8
    QStringLiteral("     Там и тут: метаться - к суете."),   // 9
    QStringLiteral("     Цветы: дарить - к радости."),       // 10
    QStringLiteral("     Шар: см. Змей."),                   // 11
    QStringLiteral(""),
    QStringLiteral(""),
    QStringLiteral("1. Первый день."),                       // 14
    QStringLiteral(""),
    QStringLiteral(""),
    QStringLiteral("Голый - к стыду"),                       // 17
    QStringLiteral(""),
    QStringLiteral("Синяя вода в пруду - к покою"),          // 19
    QStringLiteral(""),
    QStringLiteral(""),
    QStringLiteral("СИНЯЯ ВОДА - вам спокойно"),             // 22
    QStringLiteral(""),
    QStringLiteral("ЦВЕТ ЯРКИЙ - праздник внутри"),          // 24
}.join(u'\n');
// clang-format on

QString partName(Part part)
{
    // Gives each part the short word describe() prints; a value none of the cases name falls
    // through to an empty string.
    switch (part) {
    case Part::Alphabetical:
        return QStringLiteral("alphabetical");
    case Part::LunarDays:
        return QStringLiteral("days");
    case Part::Short:
        return QStringLiteral("short");
    case Part::Capitals:
        return QStringLiteral("capitals");
    }
    return {};
}

// An entry as "part line+count headword", to compare a whole index at a glance.
QString describe(const Book &book, int index)
{
    // A negative index stands for no entry, as FindHeadword's results do in findHeadword().
    if (index < 0)
        return QStringLiteral("none");
    const dreambook::Entry &e = book.Entries().at(index);
    return QStringLiteral("%1 %2+%3 %4")
        .arg(partName(e.part))
        .arg(e.line)
        .arg(e.lineCount)
        .arg(e.headword);
}

// Keeps the order of `indexes`, since the ranking LookUp returns is part of what the tests
// compare.
QStringList describeAll(const Book &book, const QList<int> &indexes)
{
    QStringList out;
    for (const int i : indexes)
        out.append(describe(book, i));
    return out;
}

} // namespace

// Each slot with a _data twin is run once per row added there; the others run once.
class tst_dreambook : public QObject
{
    Q_OBJECT
private slots:
    void index_data();
    void index();
    void entryText();
    void findHeadword_data();
    void findHeadword();
    void lookUp_data();
    void lookUp();
    void interpret_data();
    void interpret();
    void oddHeadwords_data();
    void oddHeadwords();
    void mayBeInBook_data();
    void mayBeInBook();
    void shippedBookHasItsFourParts();
    void stemsOfASelection_data();
    void stemsOfASelection();
};

void tst_dreambook::index_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");

    // Lines count from zero in the joined text. An alphabetical entry starts with five blanks and
    // takes in the lines after it that do not, so "Вода" is 2+2. The title lines between parts
    // ("СОННИК", "Дни от новолуния") are no entries, and "Дом горит" is 25+2 because its
    // capitalised second line with a dash is read as wrapped.
    const QStringList small{
        "alphabetical 0+2 Абажур (бумажный)",
        "alphabetical 2+2 Вода",
        "alphabetical 4+1 Дом",
        "alphabetical 5+1 Ёлка",
        "alphabetical 6+1 Змей (воздушный)",
        "alphabetical 7+1 Змея",
        "days 15+2 1.",
        "days 17+1 2.",
        "days 18+1 12.",
        "short 22+1 Вода",
        "short 23+1 Вода мутная",
        "short 25+2 Дом горит",
        "short 27+1 Дом",
        "short 29+1 Змея",
        "capitals 33+2 ВОДА",
        "capitals 36+1 ДОМ",
        "capitals 38+1 ЗМЕЯ",
    };
    QTest::newRow("four parts") << kSmallBook << small;
    // The same text with CR LF breaks is expected to give the identical list, line numbers
    // included: a break counts as one line however it is written.
    QString crlf = kSmallBook;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    QTest::newRow("CR LF line ends") << crlf << small;
    // An empty text gives an empty index and nothing fails.
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("alphabetical only")
        << QStringLiteral("     Дом: строить - к переменам.\nдальше\n     Сад: к миру.")
        << QStringList{"alphabetical 0+2 Дом", "alphabetical 2+1 Сад"};
    // The parts of a book that has only two empty lines between them, with a short part and a
    // capitals part shaped to catch the lines that only look like entries.
    const QString opening = QStringLiteral("     Дом: к переменам.\n\n\n1. Первый день.\n\n\n");
    const QStringList openingEntries{"alphabetical 0+1 Дом", "days 3+1 1."};
    QTest::newRow("two empty lines part the parts")
        << opening + "Дом - достаток\n\n\nДОМ - опора"
        << openingEntries + QStringList{"short 6+1 Дом", "capitals 9+1 ДОМ"};
    // Only what stands before the first dash is the headword, however many dashes the line holds.
    QTest::newRow("the first dash splits")
        << opening + "А - б - в" << openingEntries + QStringList{"short 6+1 А"};
    // Ёлка right after Ель is expected as an entry of its own, not as a wrapped line.
    QTest::newRow("ё is filed under е")
        << opening + "Ель - к долгой жизни\nЁлка - к празднику"
        << openingEntries + QStringList{"short 6+1 Ель", "short 7+1 Ёлка"};
    // A short-part line in small letters continues the entry above even when it holds a dash, so
    // Дом is 6+2.
    QTest::newRow("a wrapped line in small letters")
        << opening + "Дом - к вестям, а\nдальше - больше"
        << openingEntries + QStringList{"short 6+2 Дом"};
    // In the capitals part, a line in small letters continues the capital headword above, so ДОМ
    // spans two lines and "Дом" is no short entry there.
    QTest::newRow("small letters in the capitals part")
        << opening + "Дом - достаток\n\n\nДОМ - опора\nДом - не вход"
        << openingEntries + QStringList{"short 6+1 Дом", "capitals 9+2 ДОМ"};
    // Lines of another form are no entries, and nothing fails over them.
    QTest::newRow("no headword lines")
        << QStringLiteral("просто текст\n  Дом: с двумя пробелами\n\n\n\n- тире\n:")
        << QStringList();
}

void tst_dreambook::index()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    const Book book(text);
    QStringList got;
    // Described in index order, so the order of Entries() is checked as well as what each holds.
    for (int i = 0; i < book.Entries().size(); ++i)
        got.append(describe(book, i));
    QCOMPARE(got, entries);
}

void tst_dreambook::entryText()
{
    const Book book(kSmallBook);
    // Wrapped lines are joined with one blank and the leading blanks of an alphabetical entry are
    // dropped.
    QCOMPARE(book.EntryText(book.FindHeadword(u"абажур")),
             "Абажур (бумажный): видеть целым - к тихим вечерам; порванный - к размолвке.");
    QCOMPARE(book.EntryText(book.FindHeadword(u"дом горит")),
             "Дом горит - к вестям из Москвы - скорым");
    // "1" finds day 1 first, before day 12, so this is the first day's text.
    QCOMPARE(book.EntryText(book.FindHeadword(u"1")), "1. Сон первого дня сбывается к радости.");
}

void tst_dreambook::findHeadword_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found"); // the first match, then each next one, as F3 goes

    QTest::newRow("first letters") << "аб" << QStringList{"alphabetical 0+2 Абажур (бумажный)"};
    QTest::newRow("letter case") << "АБАЖ" << QStringList{"alphabetical 0+2 Абажур (бумажный)"};
    QTest::newRow("е for ё") << "ел" << QStringList{"alphabetical 5+1 Ёлка"};
    QTest::newRow("ё typed") << "ЁЛ" << QStringList{"alphabetical 5+1 Ёлка"};
    // Matching ignores case and runs in entry order across all four parts, the capitals part
    // included.
    QTest::newRow("through all parts")
        << "вод"
        << QStringList{"alphabetical 2+2 Вода", "short 22+1 Вода", "short 23+1 Вода мутная",
                       "capitals 33+2 ВОДА"};
    // A trailing blank is part of what is typed: "дом " matches only a headword with a word after
    // Дом, so Дом itself is passed over.
    QTest::newRow("with a blank") << "дом " << QStringList{"short 25+2 Дом горит"};
    // Digits match the start of a day's headword: "1" finds 1. and 12. but not 2.
    QTest::newRow("days by number") << "1" << QStringList{"days 15+2 1.", "days 18+1 12."};
    QTest::newRow("the whole headword") << "вода мутная" << QStringList{"short 23+1 Вода мутная"};
    QTest::newRow("longer than any") << "змеятина" << QStringList{};
    QTest::newRow("unknown") << "я" << QStringList{};
    // Nothing typed matches nothing, not every headword.
    QTest::newRow("nothing typed") << "" << QStringList{};
}

void tst_dreambook::findHeadword()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    const Book book(kSmallBook);
    QStringList got;
    // The second argument is the index to search from; one past the last match gives the next, and
    // a negative result ends the loop.
    for (int i = book.FindHeadword(typed); i >= 0; i = book.FindHeadword(typed, i + 1))
        got.append(describe(book, i));
    QCOMPARE(got, found);
}

void tst_dreambook::lookUp_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("found");

    // LookUp matches by stem, so every row of forms of вода gives this list: headwords that are
    // the word alone come first in entry order, then one that holds more words.
    const QStringList water{"alphabetical 2+2 Вода", "short 22+1 Вода", "capitals 33+2 ВОДА",
                            "short 23+1 Вода мутная"};
    QTest::newRow("вода") << "вода" << water;
    QTest::newRow("воду") << "воду" << water;
    QTest::newRow("водой") << "водой" << water;
    QTest::newRow("ВОДЫ") << "ВОДЫ" << water;
    // With no headword in the form written, the plain Змея entries rank before Змей (воздушный),
    // whose headword carries a qualifier.
    QTest::newRow("змею, plain ones first")
        << "змею"
        << QStringList{"alphabetical 7+1 Змея", "short 29+1 Змея", "capitals 38+1 ЗМЕЯ",
                       "alphabetical 6+1 Змей (воздушный)"};
    // A headword in the very form written comes first, even with a qualifier.
    QTest::newRow("змей, the very form first")
        << "змей"
        << QStringList{"alphabetical 6+1 Змей (воздушный)", "alphabetical 7+1 Змея",
                       "short 29+1 Змея", "capitals 38+1 ЗМЕЯ"};
    QTest::newRow("домом") << "домом"
                           << QStringList{"alphabetical 4+1 Дом", "short 27+1 Дом",
                                          "capitals 36+1 ДОМ", "short 25+2 Дом горит"};
    QTest::newRow("ёлку") << "ёлку" << QStringList{"alphabetical 5+1 Ёлка"};
    // A headword matching the whole phrase comes before the entries for its single words.
    QTest::newRow("a phrase, then its words")
        << "мутной водой"
        << QStringList{"short 23+1 Вода мутная", "alphabetical 2+2 Вода", "short 22+1 Вода",
                       "capitals 33+2 ВОДА"};
    // The common word в is passed over, so the result is that of вода alone.
    QTest::newRow("a common word around") << "в воде" << water;
    QTest::newRow("unknown") << "кот" << QStringList{};
    // A word found only in a headword's bracketed qualifier does not find it.
    QTest::newRow("qualifier only") << "бумажный" << QStringList{};
    QTest::newRow("no word") << " ,- " << QStringList{};
    // Day entries are not found by their number here, unlike with FindHeadword.
    QTest::newRow("days are no things") << "1" << QStringList{};
}

void tst_dreambook::lookUp()
{
    QFETCH(QString, words);
    QFETCH(QStringList, found);
    const Book book(kSmallBook);
    QCOMPARE(describeAll(book, book.LookUp(words)), found);
}

void tst_dreambook::interpret_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("seen");
    QTest::addColumn<QStringList>("readings"); // "thing: headwords of its entries"
    QTest::addColumn<QStringList>("unknown");

    // Things are listed in the order they stand in the text, and a phrase that is a headword
    // (мутная вода) is read before its own words; each thing keeps the case and form written, and
    // the CR LF is just a break.
    QTest::newRow("things in the order written")
        << kSmallBook << "Змея, мутная вода\r\nи дом"
        << QStringList{"Змея: Змея Змея ЗМЕЯ", "мутная вода: Вода мутная", "вода: Вода Вода ВОДА",
                       "дом: Дом Дом ДОМ Дом горит"}
        << QStringList{};
    // A phrase may span common words and punctuation; its thing is then the whole written stretch.
    QTest::newRow("a phrase with small words inside")
        << kSmallBook << "Дом, который горит"
        << QStringList{"Дом, который горит: Дом горит", "Дом: Дом Дом ДОМ"} << QStringList{};
    // A word standing between a phrase's words and matching nothing, реки here, is reported
    // unknown, and the thing is made of the phrase's words only.
    QTest::newRow("a phrase split by other words")
        << kSmallBook << "Дом у реки горит"
        << QStringList{"Дом горит: Дом горит", "Дом: Дом Дом ДОМ"} << QStringList{"реки"};
    // A thing written twice in different forms is read once, under the form written first.
    QTest::newRow("a thing written twice")
        << kSmallBook << "дом, дома" << QStringList{"дом: Дом Дом ДОМ Дом горит"} << QStringList{};
    // No headword in the form written: plain ones before those with a qualifier.
    QTest::newRow("змеи") << kSmallBook << "змеи"
                          << QStringList{"змеи: Змея Змея ЗМЕЯ Змей (воздушный)"} << QStringList{};
    // Only "Дом горит" goes on from "дом" in the form written.
    QTest::newRow("a longer headword in another form")
        << kSmallBook << "дома" << QStringList{"дома: Дом Дом ДОМ"} << QStringList{};
    // Unknown words next to each other, with the common и between them, come back as one stretch.
    QTest::newRow("nothing known")
        << kSmallBook << "Кот и мост" << QStringList{} << QStringList{"Кот и мост"};
    // An empty text gives no readings and no unknowns.
    QTest::newRow("empty") << kSmallBook << "" << QStringList{} << QStringList{};

    // A headword in the very form written wins over one that only shares its stem.
    QTest::newRow("цвет is not Цветы")
        << kOddBook << "цвет" << QStringList{"цвет: ЦВЕТ ЯРКИЙ"} << QStringList{};
    // No headword has the form цветы other than Цветы, so it alone is the reading.
    QTest::newRow("цветы") << kOddBook << "цветы" << QStringList{"цветы: Цветы"} << QStringList{};
    // Sharing no whole form and no phrase with СИНЯЯ ВОДА, синий matches nothing and stays
    // unknown.
    QTest::newRow("синий is not СИНЯЯ ВОДА")
        << kOddBook << "синий" << QStringList{} << QStringList{"синий"};
    // "Голый: см. Нагота." is read as its target, which comes before the short Голый; "число 7"
    // stays one unknown stretch, the full stop dropped, and common words on their own (и, в, у)
    // are not reported.
    QTest::newRow("a pointer read as its target")
        << kOddBook << "голый; учительница, число 7.\nи в, лодка у воды"
        << QStringList{"голый: Нагота Голый", "воды: Вода"}
        << QStringList{"учительница", "число 7", "лодка"};
}

void tst_dreambook::interpret()
{
    QFETCH(QString, book);
    QFETCH(QString, seen);
    QFETCH(QStringList, readings);
    QFETCH(QStringList, unknown);
    const Book dreams(book);
    QStringList got;
    // InterpretAll gives the readings and the unknown stretches together.
    const dreambook::Interpretation all = dreams.InterpretAll(seen);
    for (const dreambook::Reading &r : all.readings) {
        QStringList heads;
        for (const int i : r.entries)
            heads.append(dreams.Entries().at(i).headword);
        got.append(r.thing + QStringLiteral(": ") + heads.join(u' '));
    }
    QCOMPARE(got, readings);
    QCOMPARE(all.unknown, unknown);
    // Interpret is expected to give as many readings as InterpretAll does.
    QCOMPARE(dreams.Interpret(seen).size(), all.readings.size());
}

void tst_dreambook::oddHeadwords_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("found");

    const QString nakedness = QStringLiteral("alphabetical 7+1 Нагота");
    // A pointer entry gives way to its target, which comes first; the short Голый, no pointer,
    // follows.
    QTest::newRow("a pointer goes to its target")
        << "голого" << QStringList{nakedness, "short 17+1 Голый"};
    // Нагой points to Голый, which points to Нагота: the chain is followed to its end and only
    // Нагота is left.
    QTest::newRow("through another pointer") << "нагой" << QStringList{nakedness};
    QTest::newRow("the target itself") << "наготой" << QStringList{nakedness};
    // "Шар: см. Змей." finds Змей (воздушный), whose name without its qualifier is Змей.
    QTest::newRow("to a headword by its plain name")
        << "шар" << QStringList{"alphabetical 3+1 Змей (воздушный)"};
    // A pointer to a headword the book lacks is kept as itself.
    QTest::newRow("a pointer to nothing stays")
        << "пустота" << QStringList{"alphabetical 8+1 Пустота"};
    // Кольцо and Круг point at each other, so the entry found is kept rather than followed round.
    QTest::newRow("pointers in a circle stay") << "круг" << QStringList{"alphabetical 5+1 Круг"};
    // A headword made only of a qualifier is found by that word, unlike the qualifier of Абажур in
    // lookUp_data.
    QTest::newRow("only a qualifier") << "бумажного" << QStringList{"alphabetical 0+1 (бумажный)"};
    // A headword made only of common words is still found by one of them.
    QTest::newRow("only common words") << "тут" << QStringList{"alphabetical 9+1 Там и тут"};
    // Headwords holding both words come before one that holds only вода, and СИНЯЯ ВОДА, just the
    // two words, before the longer Синяя вода в пруду.
    QTest::newRow("wider before narrower")
        << "синей воды"
        << QStringList{"capitals 22+1 СИНЯЯ ВОДА", "short 19+1 Синяя вода в пруду",
                       "alphabetical 1+1 Вода"};
}

void tst_dreambook::oddHeadwords()
{
    QFETCH(QString, words);
    QFETCH(QStringList, found);
    const Book book(kOddBook);
    QCOMPARE(describeAll(book, book.LookUp(words)), found);
}

void tst_dreambook::mayBeInBook_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("may");

    // Common words, single letters and lone digits are not worth a look-up, even capitalised.
    QTest::newRow("a preposition") << "через" << false;
    QTest::newRow("a conjunction") << "или" << false;
    QTest::newRow("a particle") << "Неужели" << false;
    QTest::newRow("one letter") << "я" << false;
    QTest::newRow("a digit") << "7" << false;
    QTest::newRow("small words only") << "ну и что же" << false;
    QTest::newRow("no word") << " ,- " << false;
    QTest::newRow("a thing") << "змею" << true;
    // Two letters are enough for a word to count.
    QTest::newRow("two letters") << "ил" << true;
    // One word worth a look-up among common ones is enough.
    QTest::newRow("a thing among small words") << "и в воде" << true;
}

void tst_dreambook::mayBeInBook()
{
    QFETCH(QString, words);
    QFETCH(bool, may);
    QCOMPARE(dreambook::MayBeInBook(words), may);
}

// The dictionary we ship, whatever its wording: every line of an entry part belongs to an entry,
// the days run from 1 to 30, and the staples are in each of the other three parts.
void tst_dreambook::shippedBookHasItsFourParts()
{
    QFile file(QStringLiteral(RESOURCES "/dictionary.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Book book(QString::fromUtf8(file.readAll()));

    QStringList days;
    QMap<Part, int> linesInEntries;
    for (const dreambook::Entry &e : book.Entries()) {
        linesInEntries[e.part] += e.lineCount;
        if (e.part == Part::LunarDays)
            days.append(e.headword);
    }
    QStringList expectedDays;
    for (int day = 1; day <= 30; ++day)
        expectedDays.append(QStringLiteral("%1.").arg(day));
    QCOMPARE(days, expectedDays);

    // Count the text lines of each part the way a reader sees them: runs of empty lines part them.
    const QStringList lines = book.Text().split(u'\n');
    QMap<Part, int> textLines;
    int part = 0;
    int blanks = 0;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty()) {
            ++blanks;
            continue;
        }
        // A new part starts at a text line that follows two or more empty ones, but only once the
        // current part has a line, so empty lines at the top do not skip a part.
        if (blanks >= 2 && textLines.value(Part(part)) > 0)
            ++part;
        blanks = 0;
        ++textLines[Part(part)];
    }
    // Three switches mean four parts were seen.
    QCOMPARE(part, 3);
    // The days part is left out here and checked by its list of days instead.
    QCOMPARE(linesInEntries.value(Part::Alphabetical), textLines.value(Part::Alphabetical));
    QCOMPARE(linesInEntries.value(Part::Short), textLines.value(Part::Short));
    QCOMPARE(linesInEntries.value(Part::Capitals), textLines.value(Part::Capitals));

    // No headword is made only of the small words the editor's menu does not offer to look up.
    for (const dreambook::Entry &e : book.Entries()) {
        // Day headwords are numbers, which MayBeInBook turns down, so they are skipped.
        if (e.part != Part::LunarDays)
            QVERIFY2(dreambook::MayBeInBook(e.headword), qPrintable(e.headword));
    }

    // Each staple must have entries in all three parts other than the days.
    for (const QString &staple :
         {QStringLiteral("вода"), QStringLiteral("змея"), QStringLiteral("дом")}) {
        QSet<Part> parts;
        for (const int i : book.LookUp(staple))
            parts.insert(book.Entries().at(i).part);
        QCOMPARE(parts, (QSet<Part>{Part::Alphabetical, Part::Short, Part::Capitals}));
    }
}

void tst_dreambook::stemsOfASelection_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("stems");
    // Repeats are dropped after stemming, so змеи and воды add nothing to the stems of змея and
    // вода.
    QTest::newRow("each once, in the order first seen")
        << "змея, вода, змеи и воды" << QStringList{"зме", "вод"};
    // Common words are kept only when the selection has nothing else, and then all of them, in
    // order.
    QTest::newRow("common words only when there is nothing else")
        << "и в на" << QStringList{"и", "в", "на"};
}

// A selection becomes the stems to look up, each once: a selection of a whole page repeats many.
void tst_dreambook::stemsOfASelection()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, stems);
    QCOMPARE(dreambook::StemsOf(selection), stems);
}

// No test here needs an application object, so none is made.
QTEST_APPLESS_MAIN(tst_dreambook)
#include "tst_dreambook.moc"
