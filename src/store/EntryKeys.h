#pragma once

#include <QString>

// The six keys of an entry, in the order a new entry's section receives them. Every part of the
// program that reads or writes an entry's fields names them from here.
namespace entry
{

inline const QString kWhen = QStringLiteral("Сон был");
inline const QString kFeelings = QStringLiteral("Ощущения");
inline const QString kDescription = QStringLiteral("Описание");
inline const QString kSeen = QStringLiteral("Виденное");
inline const QString kInterpretation = QStringLiteral("Трактовка");
inline const QString kLucidity = QStringLiteral("Степень ОС");

// All six, in that order.
inline const QString kAll[] = {kWhen, kFeelings, kDescription, kSeen, kInterpretation, kLucidity};

} // namespace entry
