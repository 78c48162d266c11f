// Stands in for a library the program needs, left in a folder the program is started from. Taken
// in Qt Core's place, it ends the program before the program's own code runs: the loader refuses
// it for the symbols it lacks, or else this says so and ends it.
#include <cstdio>
#include <unistd.h>

namespace
{

struct Planted {
    Planted()
    {
        std::fputs("a library from the current folder was loaded\n", stderr);
        _exit(3);
    }
} planted;

} // namespace
