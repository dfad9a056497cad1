// This machine's hardware services without a display: the fits of the display settings, the
// nominal clock, and the Linux sources over fixture trees.

#include "quarzel_hardware/DisplaySettingsFit.h"
#include "quarzel_hardware/MachineHardware.h"
#include "quarzel_hardware/SystemSources.h"

#include "qe_core/P_DriverCaps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Answers yes for every colour depth, so this check excludes none of the linked modes.
struct ListedCaps : P_DriverCaps {
    int canRenderToThisBPP(unsigned) const override { return 1; }
};

struct Mode {
    unsigned width, height, bits;
};

void linkModes(ListedCaps& caps, std::initializer_list<Mode> modes)
{
    for (const Mode& mode : modes)
        caps.linkMode(mode.width, mode.height, mode.bits, 0xF800 + mode.bits, 0x07E0, 0x001F);
}

// The fields hold the wish before a fit call and the result after it, so later calls work from
// what earlier ones settled.
DisplaySettingsFit wanted(unsigned width, unsigned height, unsigned bits, unsigned buffers, unsigned zBits)
{
    DisplaySettingsFit fit;
    fit.width = width;
    fit.height = height;
    fit.colorBits = bits;
    fit.frameBuffers = buffers;
    fit.zBits = zBits;
    return fit;
}

TEST(DisplaySettingsFitTest, AFourMegabyteCardFitsTheDefaultsAtSixteenBitsOnly)
{
    // Three 2-byte colour buffers and a 2-byte z buffer take 8 bytes a pixel: 800 * 600 * 8 =
    // 3,840,000, which is below 4,194,304. At 32 bits a pixel takes 3 * 4 + 2 = 14 bytes, which is
    // too much.
    constexpr unsigned kFourMegabytes = 4194304;
    ListedCaps caps;
    linkModes(caps, {{640, 480, 16}, {800, 600, 16}, {800, 600, 32}, {320, 240, 16}});
    caps.linkZBufferFormat(0xFFFF, 0);

    DisplaySettingsFit fit = wanted(800, 600, 16, 3, 16);
    FitChoices modes, buffers, zBuffers;
    // Mode, then buffers, then z buffer: each step's memory need depends on the values settled
    // before it.
    fit.fitMode(caps, kFourMegabytes, &modes);
    fit.fitBuffers(kFourMegabytes, &buffers);
    fit.fitZBuffer(caps, kFourMegabytes, &zBuffers);
    EXPECT_EQ(modes.texts, (std::vector<std::string>{"640 * 480, 16 bit color", "800 * 600, 16 bit color"}))
        << "800x600x32 needs 6.72 million bytes; 320x240 is below 640x480";
    EXPECT_EQ(modes.selected, 1);
    EXPECT_EQ(fit.modeIndex, 1);
    EXPECT_EQ(buffers.texts, (std::vector<std::string>{"Single", "Double", "Triple"}));
    EXPECT_EQ(fit.frameBuffers, 3u);
    EXPECT_EQ(zBuffers.texts, (std::vector<std::string>{"16-bit"}));
    EXPECT_EQ(fit.usedMemory(), 800u * 600u * 8u);
}

// Each mode is compared with the one chosen so far, and being nearer in one measure is enough.
// 640x480x32 wins over the first by depth, 800x600x16 wins by width and height, and 1024x768x32
// wins by depth again (0 against 16). The order of linking therefore matters, and the result need
// not be the closest mode overall.
TEST(DisplaySettingsFitTest, ModesFitByDistanceInAnyOneOfWidthHeightOrDepth)
{
    ListedCaps caps;
    linkModes(caps, {{640, 480, 16}, {640, 480, 32}, {800, 600, 16}, {1024, 768, 32}});
    DisplaySettingsFit fit = wanted(800, 600, 32, 2, 16);
    fit.fitMode(caps, 0xFFFFFFFFu);
    EXPECT_EQ(fit.width, 1024u) << "its colour-depth distance 0 is below 16";
    EXPECT_EQ(fit.height, 768u);
    EXPECT_EQ(fit.colorBits, 32u);
    EXPECT_EQ(fit.modeIndex, 3);

    DisplaySettingsFit nothing = wanted(800, 600, 16, 2, 16);
    // Even 640x480 at 16 bits with two buffers and a 16-bit z buffer needs 1,843,200 bytes, so
    // 1000 leaves no candidate.
    nothing.fitMode(caps, 1000);
    EXPECT_EQ(nothing.width, 800u) << "with no fitting mode the choice stays";
    EXPECT_EQ(nothing.modeIndex, 0);
}

TEST(DisplaySettingsFitTest, BuffersAndZBuffersTakeTheNearestThatFitsAndNeverAStencilFormat)
{
    ListedCaps caps;
    // Linked first, so a search that ignored the stencil bits would meet this format before the
    // plain 24-bit one.
    caps.linkZBufferFormat(0xFFFFFF00, 0xFF);  // 24/8
    caps.linkZBufferFormat(0xFFFF, 0);
    caps.linkZBufferFormat(0xFFFFFF, 0);
    caps.linkZBufferFormat(0xFFFFFFFF, 0);
    // This is 1,843,200 bytes. A third buffer would raise the need to 2,457,600, so the wish for
    // three drops to two.
    const unsigned twoBuffers = (2 * 2 + 2) * 640 * 480;  // 16-bit colour, 16-bit z
    DisplaySettingsFit fit = wanted(640, 480, 16, 3, 16);
    FitChoices buffers, zBuffers;
    fit.fitBuffers(twoBuffers, &buffers);
    EXPECT_EQ(fit.frameBuffers, 2u);
    EXPECT_EQ(buffers.texts.size(), 2u);
    // Asks for more than the memory left beside the two buffers just fitted, so the depth has to
    // fall back to 16.
    fit.zBits = 24;
    fit.fitZBuffer(caps, twoBuffers, &zBuffers);
    EXPECT_EQ(zBuffers.texts, (std::vector<std::string>{"16-bit"})) << "24 bits no longer fit two buffers";
    EXPECT_EQ(fit.zBits, 16u);
    ASSERT_NE(fit.zFormat, nullptr);
    EXPECT_EQ(fit.zFormat->getStencilDepth(), 0u);

    // No linked format has 20 bits and memory is no limit here, so distance alone decides.
    DisplaySettingsFit roomy = wanted(640, 480, 16, 2, 20);
    FitChoices all;
    roomy.fitZBuffer(caps, 0xFFFFFFFFu, &all);
    EXPECT_EQ(all.texts, (std::vector<std::string>{"16-bit", "24-bit", "32-bit"}));
    EXPECT_EQ(roomy.zBits, 16u) << "16 and 24 are both 4 away from 20: the earlier wins";
}

TEST(NominalCpuClockTest, TheNearestCandidateOfTheTableOrTheMeasuredClock)
{
    // 449 lies one away from both 448 and 450 and goes to the lower. 1300 is drawn to 1288, 12
    // away, while 1330 has no candidate near enough and stays as measured.
    const struct {
        int measured, nominal;
    } clocks[] = {{0, 0}, {449, 448}, {451, 450}, {1300, 1288}, {1330, 1330}, {1400, 1400}, {300, 300}, {501, 500}};
    for (const auto& clock : clocks)
        EXPECT_EQ(nominalCpuClock(clock.measured), clock.nominal) << clock.measured;
}

TEST(SkipLeadingBlanksTest, OnlyTheLeadingSpacesGo)
{
    EXPECT_EQ(skipLeadingBlanks("   Monitor  "), "Monitor  ");
    EXPECT_EQ(skipLeadingBlanks("   "), "");
}

// A root folder with the files a machine would have.
class SourceTree : public testing::Test {
protected:
    // The process id and test name keep tests that run in parallel apart. The folder is cleared
    // first in case an earlier run with the same id left files behind.
    void SetUp() override
    {
        root = fs::path(testing::TempDir()) / ("sources_" + std::to_string(::getpid()) + "_" +
                                                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    // Replaces a file that exists. The unnamed stream closes at the end of its statement, so the
    // bytes are on disk before the sources read them.
    void write(const std::string& relative, const std::string& bytes)
    {
        const fs::path file = root / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // Builds a 128-byte EDID block with one descriptor, at offset 72: its type byte lies 3 bytes
    // in and its text 5 bytes in. The bytes not set here stay zero.
    static std::string edid(const std::string& name, bool goodChecksum = true)
    {
        std::string block(128, '\0');
        const unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        std::copy(std::begin(header), std::end(header), block.begin());
        block[72 + 3] = static_cast<char>(0xFC);
        // The text field has 13 bytes: a newline ends the name and blanks fill the rest. A name of
        // 13 or more characters loses the newline.
        std::string text = name + "\n";
        text.resize(13, ' ');
        std::copy(text.begin(), text.end(), block.begin() + 72 + 5);
        unsigned sum = 0;
        for (size_t i = 0; i < 127; ++i)
            sum += static_cast<unsigned char>(block[i]);
        // Makes all 128 bytes add up to a multiple of 256: a sum of 1000 leaves 232, so the last
        // byte is 24. The outer remainder turns 256 into 0 when the sum already fits. A bad
        // checksum is one too high.
        block[127] = static_cast<char>((256 - sum % 256) % 256 + (goodChecksum ? 0 : 1));
        return block;
    }
    fs::path root;
};

TEST_F(SourceTree, AFullMachineNamesEveryDevice)
{
    write("etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    write("proc/meminfo", "MemTotal:       16318748 kB\nMemFree:  100 kB\nMemAvailable:    8000000 kB\n");
    write("sys/class/dmi/id/bios_version", "1.2.3\n");
    write("sys/class/dmi/id/bios_date", "03/14/2023\n");
    // This connector has a readable EDID too, so only its status keeps "Other" from being
    // reported.
    write("sys/class/drm/card0-DP-1/status", "disconnected\n");
    write("sys/class/drm/card0-DP-1/edid", edid("Other"));
    write("sys/class/drm/card0-HDMI-A-1/status", "connected\n");
    write("sys/class/drm/card0-HDMI-A-1/edid", edid("DELL U2415"));
    // A disk with a model name, which must not be taken for the CD drive.
    write("sys/block/sda/device/model", "Disk\n");
    write("sys/block/sr0/device/vendor", "HL-DT-ST\n");
    write("sys/block/sr0/device/model", "DVDRAM GH24NSD1 \n");
    write("proc/asound/cards", " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                               "                      HDA Intel PCH at 0xf7f10000 irq 32\n");
    write("proc/cpuinfo", "processor\t: 0\nmodel name\t: Some CPU\ncpu MHz\t\t: 2245.780\n");
    const sysinfo::SystemSources sources(root.string());
    // The fraction of 2245.780 is cut off, not rounded.
    EXPECT_EQ(sources.processorMegahertz(), 2245u);
    // Written after the sources object was made and still seen, so files are read at each call.
    // The file's value is in kilohertz: 3400000 gives 3400.
    write("sys/devices/system/cpu/cpu0/cpufreq/base_frequency", "3400000\n");
    EXPECT_EQ(sources.processorMegahertz(), 3400u) << "the base frequency before the current one";
    EXPECT_EQ(sources.distributionName(), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(sources.totalMemory(), 16318748ull * 1024);
    EXPECT_EQ(sources.availableMemory(), 8000000ull * 1024);
    EXPECT_EQ(sources.biosVersion(), "1.2.3");
    EXPECT_EQ(sources.biosDate(), "03/14/2023");
    EXPECT_EQ(sources.monitorName(), "DELL U2415");
    EXPECT_EQ(sources.cdromName(), "HL-DT-ST DVDRAM GH24NSD1");
    EXPECT_EQ(sources.audioName(), "HDA Intel PCH") << "the separator's blank is no part of the name";
    write("proc/asound/cards", " 0 [Dummy          ]: Dummy -  Dummy 1\n");
    EXPECT_EQ(sources.audioName(), " Dummy 1") << "the name keeps the blanks it has";
}

TEST_F(SourceTree, AnEmptyContainerAndDamagedSourcesDetectNothing)
{
    // The root folder holds no files yet, so each reader has to turn a missing file into an empty
    // text or 0.
    const sysinfo::SystemSources empty(root.string());
    EXPECT_EQ(empty.distributionName(), "");
    EXPECT_EQ(empty.totalMemory(), 0u);
    EXPECT_EQ(empty.biosVersion(), "");
    EXPECT_EQ(empty.monitorName(), "");
    EXPECT_EQ(empty.cdromName(), "");
    EXPECT_EQ(empty.audioName(), "");
    EXPECT_EQ(empty.processorMegahertz(), 0u);

    write("sys/class/drm/card0-HDMI-A-1/status", "connected\n");
    write("sys/class/drm/card0-HDMI-A-1/edid", edid("Broken", false));
    write("sys/class/dmi/id/bios_version", std::string("\x01\x02\x00binary", 9));
    // A label without a number counts as 0, the same as no file.
    write("proc/meminfo", "MemTotal: lots kB\n");
    write("proc/asound/cards", "--- no soundcards ---\n");
    write("etc/os-release", std::string(sysinfo::kMaxSourceBytes + 100, 'x') + "\nPRETTY_NAME=beyond\n");
    const sysinfo::SystemSources damaged(root.string());
    EXPECT_EQ(damaged.monitorName(), "") << "bad checksum";
    EXPECT_EQ(damaged.biosVersion(), "");
    EXPECT_EQ(damaged.totalMemory(), 0u);
    EXPECT_EQ(damaged.audioName(), "");
    EXPECT_EQ(damaged.distributionName(), "") << "read no further than 64 KiB";
    // The first 100 bytes still hold the whole name descriptor, which ends at byte 90, so it is
    // the short block that is refused.
    EXPECT_EQ(sysinfo::edidMonitorName(edid("Short").substr(0, 100)), "");
}

}  // namespace
