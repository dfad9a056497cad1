/*
 * Prints one line to stderr for each distinct name, since insert reports success only the first
 * time.
 */
#include "Pending.h"

#include <cstdio>
#include <set>
#include <string>

namespace {
void notBuilt(const char* what)
{
    static std::set<std::string> logged;
    if (logged.insert(what).second)
        std::fprintf(stderr, "Tallyview: %s: not built\n", what);
}
}

namespace Pending {
void Report(const std::string& what, int)
{
    notBuilt(what.c_str());
}
}
