#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Parts of the program with a heavy library behind them (Qt Charts for the statistics, Qt Print
// Support for printing) come as modules of their own, Qt plug-ins loaded the first time the user
// asks for them, so that a start of the program that never uses them does not pay for loading
// them.
//
// A module is looked for linked into the program (as the tests of its windows link it), then as
// `fileName` beside the program (the build tree, or a folder carried whole), in the program's
// library folder as installed (../lib/velnora/modules from bin/), and in the application's library
// paths. Once loaded it stays loaded until the program ends. When it is nowhere or will not load,
// Exception says so, starting with `unavailable` ("Печать недоступна: нет файла ..."); the next
// call tries again.
QObject &LoadModule(const QString &fileName, const QString &unavailable,
                    const std::function<bool(QObject &)> &isWanted);

template <typename Interface>
Interface &LoadModule(const QString &fileName, const QString &unavailable)
{
    QObject &module = LoadModule(fileName, unavailable, [](QObject &instance) {
        return qobject_cast<Interface *>(&instance) != nullptr;
    });
    return *qobject_cast<Interface *>(&module);
}
