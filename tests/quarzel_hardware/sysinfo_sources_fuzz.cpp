// The readers of the machine's Linux sources on any bytes: os-release, meminfo, cpuinfo, ALSA
// cards and EDID. Nothing throws, lines stay lines and a monitor name fits its descriptor.
#include "quarzel_hardware/SystemSources.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string line = sysinfo::firstLine(text);
    const std::string pretty = sysinfo::osReleaseValue(text, "PRETTY_NAME");
    const std::string card = sysinfo::asoundFirstCard(text);
    const std::string monitor = sysinfo::edidMonitorName(text);
    sysinfo::meminfoBytes(text, "MemTotal");
    if (sysinfo::cpuinfoMegahertz(text) >= 1000000)
        std::abort();
    for (const std::string* result : {&line, &pretty, &card})
        if (result->find('\n') != std::string::npos || result->size() > text.size())
            std::abort();
    if (monitor.size() > 13)
        std::abort();
    return 0;
}
