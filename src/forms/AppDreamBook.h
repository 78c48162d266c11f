#pragma once

#include "dreambook/DreamBook.h"

#include <QString>

// The dream book that comes with the program: its text as the dictionary box shows it.
QString DreamBookText();

// The same book by headwords and stems, indexed the first time it is needed and kept until the
// program ends.
const dreambook::Book &DreamBook();
