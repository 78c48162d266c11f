#pragma once

#include <optional>

// What the program is asked on its command line, answered before any window or display is
// needed: `--help`, `--version` and `--export` print or write and end the program there. Qt's
// own options (-platform, -style...) are left to the application.
//
// Returns the exit status when the command line has been dealt with, or nothing when the
// program is to start as usual (no arguments, or only Qt's own).
std::optional<int> RunCommandLine(int argc, char **argv);
