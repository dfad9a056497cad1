// Fuzz entry for the music library: the bytes become a module file, which is loaded and, when
// accepted, played without a device under a test clock: status, a jump, status, volume, stop,
// free. The song is mixed forward a quarter second before each status.
#include <midas11/Midas.h>
#include <yr_core/R_Timer.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct SilentLibrary {
    std::string folder;
    R_ManualClock clock;

    SilentLibrary()
    {
        char pattern[] = "/tmp/qz-midas-fuzz-XXXXXX";
        if (mkdtemp(pattern))
            folder = pattern;
        MIDASstartup();
        MIDASsetOption(MIDAS_OPTION_NOSOUND, 1);
        MIDASinit();
        MIDASstartBackgroundPlay(0);
    }
    ~SilentLibrary()
    {
        MIDASclose();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentLibrary library;
    const std::string file = library.folder + "/module.dat";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return 0;
    const bool written = std::fwrite(data, 1, size, out) == size;
    if (std::fclose(out) != 0 || !written)
        return 0;

    const MIDASmodule module = MIDASloadModule(file.c_str());
    if (!module)
        return 0;
    const MIDASplayHandle handle = MIDASplayModule(module, true);
    MIDASplayStatus status{};
    library.clock.advance(0.25);
    MIDASgetPlayStatus(handle, &status);
    MIDASsetPosition(handle, static_cast<int>(size % 40) - 4);
    MIDASgetPlayStatus(handle, &status);
    library.clock.advance(0.25);
    MIDASgetPlayStatus(handle, &status);
    MIDASsetMusicVolume(handle, 32);
    MIDASstopModule(handle);
    MIDASfreeModule(module);
    return 0;
}
