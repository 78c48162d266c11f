#pragma once

#include <QString>

#include <functional>

class TMemo;

// Words looked up as a menu item or a note shows them: a long selection by its beginning, all
// of it still looked up.
QString Shown(const QString &words);

// Ends a memo's context menu with "Найти «<word>» в соннике" for the selection, or else the word
// under the pointer (or just before it); no such item where there is no word, nor for words no
// dream book has: single letters, prepositions, conjunctions, particles.
void AddDreamBookLookUp(TMemo *memo, std::function<void(const QString &)> lookUp);
