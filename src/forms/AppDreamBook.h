#pragma once

#include "dreambook/DreamBook.h"

#include <QString>

// The dream book that comes with the program: its text as the dictionary box shows it.
QString DreamBookText();

// The same book by headwords and stems, indexed the first time it is needed and kept until the
// program ends.
const dreambook::Book &DreamBook();

// A word as the dream book names the thing: the headword of an entry that names exactly that
// thing, by one word of the same stem ("лодку" is "лодка", "ЛЕСТНИЦУ" is "лестница"), without
// its qualifier and in lower case; the word as it is where the book has no such headword.
QString DictionaryForm(const QString &word);
