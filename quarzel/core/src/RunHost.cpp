/*
 * Keeps one host for the whole program; while none is installed, a static default serves.
 */
#include "quarzel/RunHost.h"

namespace {
RunHost headless;
RunHost* installed = nullptr;
}

RunHost::~RunHost() = default;

RunHost* setRunHost(RunHost* host)
{
    RunHost* before = installed;
    installed = host;
    return before;
}

RunHost& runHost()
{
    return installed ? *installed : headless;
}
