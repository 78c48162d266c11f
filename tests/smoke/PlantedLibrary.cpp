// Stands in for a library the program needs, left in a folder the program is started from. Were
// it ever loaded, it would say so and end the program before anything else ran.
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
