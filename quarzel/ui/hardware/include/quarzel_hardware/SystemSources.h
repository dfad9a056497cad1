#pragma once
// Where this machine's description comes from on Linux: small text and binary files below a
// root folder ("/" on the machine, a fixture tree in tests). Every reader answers "" or 0 when
// its source is missing, truncated, binary or not what it should be; none of them throws.
// Free of Qt and of the engine, so the sanitizer build fuzzes the parsers.

#include <cstdint>
#include <string>

namespace sysinfo {

// Sources are read up to this size; anything longer is cut there.
constexpr size_t kMaxSourceBytes = 64 * 1024;

// The file's bytes, at most kMaxSourceBytes; "" when it cannot be read.
std::string readSource(const std::string& path);

// The first line without its line end and trailing blanks; "" when the text holds control
// characters before that line ends (a binary file) or the line is empty.
std::string firstLine(const std::string& text);

// The value of KEY=value in an os-release text, unquoted; "" when missing.
std::string osReleaseValue(const std::string& text, const std::string& key);

// "MemTotal:  16318748 kB" -> bytes; 0 when the key is missing or its number is unreadable.
uint64_t meminfoBytes(const std::string& text, const std::string& key);

// "cpu MHz : 2245.780" of the first processor in /proc/cpuinfo, truncated; 0 when missing.
unsigned cpuinfoMegahertz(const std::string& text);

// The description of the first card of /proc/asound/cards (" 0 [PCH ]: HDA-Intel - HDA Intel
// PCH" gives "HDA Intel PCH": the text after the " - " that ends the driver's name, as the file
// has it); "" without a card.
std::string asoundFirstCard(const std::string& text);

// The monitor name of a 128-byte EDID base block (descriptor 0xFC); "" when the block is short,
// its header or checksum is wrong, or it names no monitor.
std::string edidMonitorName(const std::string& edid);

// The readers over one root folder.
class SystemSources {
public:
    explicit SystemSources(std::string root = "/") : m_root(std::move(root)) {}

    std::string biosVersion() const;
    std::string biosDate() const;
    // PRETTY_NAME of etc/os-release (usr/lib/os-release when that is missing).
    std::string distributionName() const;
    uint64_t totalMemory() const;
    uint64_t availableMemory() const;
    // The first processor's clock in MHz: its base frequency, else its highest, else the one
    // /proc/cpuinfo reports; 0 when none is readable.
    unsigned processorMegahertz() const;
    // The first connected display output with a readable EDID.
    std::string monitorName() const;
    // "vendor model" of the first sr* block device.
    std::string cdromName() const;
    std::string audioName() const;

    const std::string& root() const { return m_root; }

private:
    std::string path(const char* relative) const;
    std::string m_root;
};

}  // namespace sysinfo
