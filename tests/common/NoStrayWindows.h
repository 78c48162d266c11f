#pragma once

#include <QApplication>
#include <QWidget>
#include <QtTest>

// For a test's cleanup(): every window the test opened is closed again by its end, so that none
// takes the keyboard from the next test or stands over what it shows.
inline void verifyNoStrayWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName() + " left open"));
}
