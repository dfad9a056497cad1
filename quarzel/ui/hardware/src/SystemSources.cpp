/*
 * Finds out hardware and system facts by reading Linux's text and binary files under a root
 * folder. The SystemSources methods build a path, load the file with readSource and pass its
 * content to a parser that works on strings alone, so parsing needs no file access. Missing,
 * unreadable or malformed input ends as an empty string or 0 rather than an exception for the
 * caller to handle. Nothing is cached: each query reads its files again.
 */
#include "quarzel_hardware/SystemSources.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace sysinfo {

namespace {

constexpr size_t kEdidBlock = 128;
constexpr unsigned char kEdidHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
// Each descriptor is 18 bytes long, so the last one ends at byte 125, inside the 128-byte block.
constexpr size_t kEdidDescriptors[4] = {54, 72, 90, 108};
constexpr unsigned char kMonitorNameTag = 0xFC;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string trimmedEnd(std::string text)
{
    while (!text.empty() && isBlank(text.back()))
        text.pop_back();
    return text;
}

// Entries of a folder in name order; none when it cannot be listed.
std::vector<fs::path> sortedEntries(const fs::path& folder)
{
    std::vector<fs::path> entries;
    std::error_code error;
    // The error-code overloads keep a vanished or forbidden folder from throwing; a failure midway
    // leaves the entries gathered so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

std::string readSource(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    // The buffer has a fixed size because files under /proc and /sys don't report a dependable
    // length. Anything past kMaxSourceBytes is dropped.
    std::string bytes(kMaxSourceBytes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets the stream's fail state, so the count of bytes read
    // decides, not the stream's state.
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

std::string firstLine(const std::string& text)
{
    std::string line;
    for (char c : text) {
        if (c == '\n')
            break;
        // One control character rejects the whole line, which keeps binary data out of the
        // results. The cast lets UTF-8 bytes from 0x80 up pass where char is signed.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r')
            return {};
        line += c;
    }
    return trimmedEnd(line);
}

std::string osReleaseValue(const std::string& text, const std::string& key)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // The '=' must follow the key directly, so asking for NAME doesn't match NAME_X=1. The
        // length test comes before the index.
        if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() || line[key.size()] != '=')
            continue;
        std::string value = firstLine(line.substr(key.size() + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

uint64_t meminfoBytes(const std::string& text, const std::string& key)
{
    const std::string wanted = key + ":";
    // The key counts only at the start of a line; a hit found through the newline begins one
    // character early, which the offset below makes up for.
    size_t at = text.rfind(wanted, 0) == 0 ? 0 : text.find("\n" + wanted);
    if (at == std::string::npos)
        return 0;
    at += (at == 0 ? 0 : 1) + wanted.size();
    const std::string rest = text.substr(at, 40);
    char* end = nullptr;
    const unsigned long long kilobytes = std::strtoull(rest.c_str(), &end, 10);
    // The limit keeps the multiplication from overflowing. A value of "16384 kB" stops at the
    // space and gives 16777216.
    if (end == rest.c_str() || kilobytes > UINT64_MAX / 1024)
        return 0;
    return static_cast<uint64_t>(kilobytes) * 1024;
}

unsigned cpuinfoMegahertz(const std::string& text)
{
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind("cpu MHz", 0) != 0)
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            return 0;
        const double megahertz = std::strtod(line.c_str() + colon + 1, nullptr);
        // The first matching line decides. The range test also turns away NaN and keeps the
        // conversion defined; 2893.202 becomes 2893.
        return megahertz > 0.0 && megahertz < 1.0e6 ? static_cast<unsigned>(megahertz) : 0;
    }
    return 0;
}

std::string asoundFirstCard(const std::string& text)
{
    const std::string line = firstLine(text);
    if (line.find("]:") == std::string::npos)
        return {};
    // Searching from "]:" skips a dash inside the brackets: "0 [PCH ]: HDA-Intel - HDA Intel PCH"
    // gives "HDA Intel PCH".
    const size_t dash = line.find(" - ", line.find("]:"));
    return dash == std::string::npos ? std::string() : line.substr(dash + 3);
}

std::string edidMonitorName(const std::string& edid)
{
    if (edid.size() < kEdidBlock || !std::equal(std::begin(kEdidHeader), std::end(kEdidHeader), edid.begin(),
                                                [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }))
        return {};
    unsigned sum = 0;
    for (size_t i = 0; i < kEdidBlock; ++i)
        sum += static_cast<unsigned char>(edid[i]);
    // The bytes of a valid block, checksum included, add up to a multiple of 256.
    if (sum % 256 != 0)
        return {};
    for (size_t offset : kEdidDescriptors) {
        // Two leading zero bytes mark a text or other display descriptor; a detailed timing has
        // its pixel clock there.
        if (edid[offset] != 0 || edid[offset + 1] != 0 || static_cast<unsigned char>(edid[offset + 3]) != kMonitorNameTag)
            continue;
        std::string name;
        // The text takes at most 13 bytes, for offset 54 those from 59 to 71, and ends early at a
        // newline. Unprintable bytes become spaces.
        for (size_t i = offset + 5; i < offset + 18 && edid[i] != '\n'; ++i)
            name += static_cast<unsigned char>(edid[i]) >= 0x20 && static_cast<unsigned char>(edid[i]) < 0x7F ? edid[i] : ' ';
        return trimmedEnd(name);
    }
    return {};
}

std::string SystemSources::path(const char* relative) const
{
    // The relative part must not start with a slash, or the path join would discard m_root.
    return (fs::path(m_root) / relative).string();
}

std::string SystemSources::biosVersion() const
{
    return firstLine(readSource(path("sys/class/dmi/id/bios_version")));
}

std::string SystemSources::biosDate() const
{
    return firstLine(readSource(path("sys/class/dmi/id/bios_date")));
}

std::string SystemSources::distributionName() const
{
    std::string text = readSource(path("etc/os-release"));
    if (text.empty())
        text = readSource(path("usr/lib/os-release"));
    return osReleaseValue(text, "PRETTY_NAME");
}

uint64_t SystemSources::totalMemory() const
{
    return meminfoBytes(readSource(path("proc/meminfo")), "MemTotal");
}

uint64_t SystemSources::availableMemory() const
{
    return meminfoBytes(readSource(path("proc/meminfo")), "MemAvailable");
}

unsigned SystemSources::processorMegahertz() const
{
    for (const char* frequency : {"sys/devices/system/cpu/cpu0/cpufreq/base_frequency",
                                  "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"}) {
        const std::string line = firstLine(readSource(path(frequency)));
        const unsigned long kilohertz = std::strtoul(line.c_str(), nullptr, 10);
        // These files hold kilohertz, so 3600000 gives 3600. An unreadable file parses as 0, fails
        // the range and lets the next source try.
        if (kilohertz >= 1000 && kilohertz < 1000000000ul)
            return static_cast<unsigned>(kilohertz / 1000);
    }
    return cpuinfoMegahertz(readSource(path("proc/cpuinfo")));
}

std::string SystemSources::monitorName() const
{
    for (const fs::path& output : sortedEntries(path("sys/class/drm"))) {
        // Entries without a status file read as empty and are skipped here too.
        if (firstLine(readSource((output / "status").string())) != "connected")
            continue;
        const std::string name = edidMonitorName(readSource((output / "edid").string()));
        // A connected output whose EDID yields no name doesn't end the search.
        if (!name.empty())
            return name;
    }
    return {};
}

std::string SystemSources::cdromName() const
{
    for (const fs::path& device : sortedEntries(path("sys/block"))) {
        if (device.filename().string().rfind("sr", 0) != 0)
            continue;
        const std::string vendor = firstLine(readSource((device / "device/vendor").string()));
        const std::string model = firstLine(readSource((device / "device/model").string()));
        // A model is required, while a missing vendor is tolerated; a drive with only a vendor is
        // passed over.
        if (!model.empty())
            return vendor.empty() ? model : vendor + " " + model;
    }
    return {};
}

std::string SystemSources::audioName() const
{
    return asoundFirstCard(readSource(path("proc/asound/cards")));
}

}  // namespace sysinfo
