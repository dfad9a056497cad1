/*
 * Holds application-wide helpers: string table access, key polling through an installable source,
 * the executable's folder, file checksums and the names of the two accelerators. Key queries run
 * from wasKeyPressed through isKeyDown to the source, and report no key down until one is set.
 */
#include "quarzel/QuarzelApp.h"

#include "StringTable.h"
#include "projectfile/Struct_SystemInfo.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

CQuarzelApp::KeyStateSource g_keySource = nullptr;

}  // namespace

CQuarzelApp::CQuarzelApp() : CWinApp(stringTableText(57344)) {}

CQuarzelApp::~CQuarzelApp() = default;

CQuarzelApp* quarzelApp()
{
    return static_cast<CQuarzelApp*>(AfxGetApp());
}

// Copies into a ring of 8 shared buffers, so a returned text lasts until the eighth later call
// overwrites it; copy it to a std::string to keep it longer. Overlong texts are cut, and a missing
// one gives "".
char* CQuarzelApp::loadString(unsigned id)
{
    static char buffers[8][kStringBufferSize];
    static unsigned next = 0;
    char* buffer = buffers[next];
    next = (next + 1) % 8;
    const char* text = stringTableText(id);
    std::strncpy(buffer, text ? text : "", kStringBufferSize - 1);
    buffer[kStringBufferSize - 1] = '\0';
    return buffer;
}

void CQuarzelApp::setKeyStateSource(KeyStateSource source)
{
    g_keySource = source;
}

bool CQuarzelApp::isKeyDown(int virtualKey) const
{
    return g_keySource && g_keySource(virtualKey);
}

// True only on the poll that finds the key newly down: polls of up, down, down, up, down give
// false, true, false, false, true.
bool CQuarzelApp::wasKeyPressed(int virtualKey)
{
    int& seen = keyStates[virtualKey & 0xFF];
    const bool down = isKeyDown(virtualKey);
    const bool pressed = down && seen == 0;
    seen = down ? 1 : 0;
    return pressed;
}

const char* CQuarzelApp::getExeFolder() const
{
    if (m_exeFolder.empty()) {
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        m_exeFolder = error ? std::string(".") : exe.parent_path().string();
    }
    return m_exeFolder.c_str();
}

uint32_t CQuarzelApp::fileCrc32(const char* name)
{
    try {
        size_t size = 0;
        void* data = File->load(name, &size);
        const uint32_t crc = R_File::CRC32(data, size);
        R_File::free(data);
        return crc;
    } catch (R_Exception*) {
        return 0;
    }
}

void CQuarzelApp::takeAcceleratorNames()
{
    const auto named = [](const std::string& name, unsigned genericId) {
        return name.empty() || name == stringTableText(61446) ? std::string(stringTableText(genericId)) : name;
    };
    onBoardName = named(systemInfo ? systemInfo->onBoardAccelerator.acceleratorName : "", 61459);
    externalName = named(systemInfo ? systemInfo->externalAcceleratorInfo.acceleratorName : "", 61460);
}
