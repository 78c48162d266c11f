#pragma once

#include <QString>
#include <QStringList>

// The name for another dream of the same night: the date with the first free number after it,
// "11.12.2026 (2)", then "(3)" and so on. The date is the text given without the blanks at its
// ends and without a number it already ends in ("11.12.2026 (2)" counts as "11.12.2026"). A name
// is taken when an entry of that name is among `names`, compared as the diary compares entry
// names: blanks at the ends and letter case do not count.
QString NextDreamOfTheNight(const QString &dateText, const QStringList &names);
