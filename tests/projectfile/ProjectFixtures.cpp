/*
 * Builds sample project and template sets with known values, pins the clock used for seeds, and
 * edits saved images byte by byte. The samples draw running numbers from one counter, which
 * sampleProject restarts, so repeated calls give equal sets. An image is unscrambled by open,
 * changed by the test, and then scrambled again by seal, which also renews its size and checksums.
 * Those two calls belong in pairs, because each expects the body in the state the other leaves it.
 */
#include "ProjectFixtures.h"

#include "projectfile/FileCoding.h"
#include "projectfile/SeedClock.h"
#include "yr_core/MemoryArchive.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {
// Counting starts at 1, so a filled field differs from a zeroed one, and successive numbers show
// up fields that were swapped.
uint32_t g_next = 1;
uint32_t next()
{
    return g_next++;
}

// Plain numbers take the counter as it is. Wrapped ones add a quarter in their own type: 7 becomes
// 7.25 in a floating-point value but stays 7 in an integer, where 0.25 converts to 0.
template <class T, size_t N>
void fill(std::array<T, N>& values)
{
    for (T& value : values) {
        if constexpr (std::is_arithmetic_v<T>)
            value = static_cast<T>(next());
        else
            value.value = static_cast<decltype(value.value)>(next()) + decltype(value.value)(0.25);
    }
}

// Takes a single wrapped value and adds no fraction. For a std::array the overload above is more
// specialised and is chosen instead.
template <class Typed>
void fill(Typed& typed)
{
    typed.value = static_cast<decltype(typed.value)>(next());
}

// The counter runs on between calls, so the two accelerators of a project get different tables
// although their fixed fields agree.
void fillAccelerator(Struct_3DAcc& acc, const char* name)
{
    acc.present = 1;
    acc.acceleratorName = name;
    acc.driverName = "vela3d.so";
    acc.driverVersion = "4.13.01.3165";
    fill(acc.textureMemory);
    fill(acc.videoMemory);
    acc.reservedFloat = 1.0f;
    acc.agpBus = 1;
    acc.certified = 1;
    acc.capabilities = Struct_3DAcc::Rendering16Bit | Struct_3DAcc::TrilinearFiltering;
    acc.reservedWord = next();
    acc.textureStages = 2;
    // Whole tables, beyond the counts too: they are stored entry by entry.
    acc.modeCount = 2;
    fill(acc.modeWidths);
    fill(acc.modeHeights);
    fill(acc.modeBits);
    acc.zFormatCount = 16;
    fill(acc.zFormatBits);
    fill(acc.zFormatStencilBits);
    acc.textureFormatCount = 3;
    fill(acc.textureFormatBits);
    fill(acc.textureFormatRedBits);
    fill(acc.textureFormatGreenBits);
    fill(acc.textureFormatBlueBits);
    fill(acc.textureFormatAlphaBits);
    acc.texture16Index = 1;
    acc.texture32Index = 2;
    acc.missingCapabilities = Struct_3DAcc::SubpixelAccuracy;
    acc.reservedWord9 = next();
}

void fillTemplate(Struct_Template& t)
{
    t.platform = 1;
    t.width = 800;
    t.height = 600;
    t.colorBits = 32;
    t.frameBuffers = 3;
    t.zBits = 24;
    t.refreshRate = 85;
    t.textureBits = 32;
    t.textureRedBits = 8;
    t.textureGreenBits = 8;
    t.textureBlueBits = 8;
    t.textureAlphaBits = 8;
    t.benchmarkLooping = 1;
    t.titleScreensOff = 1;
    t.repeatCount = 3;
    t.demoLooping = 1;
    t.demoSoundOff = 1;
    // The count must match the entries set below it. They are not in ascending order, so sorting
    // them would be noticed.
    t.selectedCount = 3;
    t.selectedTests[0] = 5;
    t.selectedTests[1] = 1;
    t.selectedTests[2] = 26;
    t.cpuOptimization = 4;
}
}

File_Project sampleProject()
{
    // Every number drawn below depends on the order of the calls, so adding or moving one shifts
    // all the later values.
    g_next = 1;
    File_Project set;
    Struct_Project& p = set.project;
    // The two escaped bytes are one accented letter in UTF-8. The second escape ends at the s,
    // which is not a hexadecimal digit.
    p.name = "Vela r\xc3\xa9sultats";
    p.comments = "First run\nsecond line";
    p.reservedWord1 = next();
    p.buildNumber = 200;
    p.runDate = 36526.5;
    p.flags = 0x5;
    p.databaseId = next();
    p.reservedWord2 = next();
    p.reservedText1 = "r1";
    p.reservedWord3 = next();
    p.reservedText2 = "r2";
    p.reservedText3 = "r3";
    p.reservedWord4 = next();
    p.batchFailed = 1;

    fillTemplate(set.templateFile.settings);

    Struct_Results& r = set.results;
    r.externalAccelerator = 1;
    fill(r.polygonRates);
    for (V_MTexel* v : {&r.fillRateLow, &r.fillRateHigh})
        fill(*v);
    for (V_FPS* v : {&r.game1Min, &r.game1Result, &r.game1Max, &r.game2Min, &r.game2Result, &r.game2Max})
        fill(*v);
    fill(r.cpuScore);
    fill(r.filterPercents);
    fill(r.textureRates);
    fill(r.overallScore);
    r.pictureCount1 = 2;
    // The loop bound equals the picture count set above, and i = 0 gives the names with IQ01I and
    // IQ01T.
    for (uint32_t i = 0; i < 2; ++i) {
        r.pictures1[i] = "Quality\\IQ0" + std::to_string(i + 1) + "I_LastE.bmp";
        r.thumbnails1[i] = "Quality\\IQ0" + std::to_string(i + 1) + "T_LastE.bmp";
    }
    r.pictureCount2 = 1;
    r.pictures2[0] = "Quality\\IQ01I_Run.bmp";
    r.thumbnails2[0] = "Quality\\IQ01T_Run.bmp";
    fill(r.rasterScore);
    fill(r.bumpRates);

    Struct_SystemInfo& s = set.systemInfo;
    s.biosVersion = "BIOS 1.02";
    s.biosDate = "06/15/99";
    s.windowsVersion = "Windows 98 A, Build 2222";
    s.processorModel = "Vela K7";
    fill(s.processorClock);
    s.processorFeatures = 0x5;
    fill(s.l1Cache);
    fill(s.l2Cache);
    fill(s.totalMemory);
    fill(s.freeMemory);
    s.displayAdapterName = "Vela 3D";
    s.displayDriverDate = "1999-06-01";
    s.monitorName = "Plug and Play Monitor";
    s.monitorDriverDate = "1998-05-11";
    s.cdromName = "CD 40x";
    s.audioName = "Sound 64";
    s.audioDriverDate = "1999-02-02";
    fillAccelerator(s.onBoardAccelerator, "Vela On-Board");
    fillAccelerator(s.externalAcceleratorInfo, "Vela External");
    s.directDrawVersionHigh = 0x00040006;
    s.directDrawVersionLow = 0x0002044C;
    s.desktopWidth = 1024;
    s.desktopHeight = 768;
    s.desktopBits = 16;
    // Braced initialisers are evaluated from left to right, so the first word gets the lower
    // number.
    s.reservedSystemWords = {next(), next()};
    return set;
}

File_Template sampleTemplate()
{
    File_Template set;
    fillTemplate(set.settings);
    return set;
}

namespace {
// fixedClock is a plain function with no object to read from, so the second lives here, and all
// FixedSecond objects share it.
int64_t g_second = 0;
int64_t fixedClock()
{
    return g_second;
}
}

FixedSecond::FixedSecond(int64_t second)
{
    set(second);
    // Installed after the second is set, so the first reading already gets the right value.
    setSeedClock(fixedClock);
}

FixedSecond::~FixedSecond()
{
    // Withdraws the fixed clock at the end of the scope, so a later test does not run on a
    // leftover second.
    setSeedClock(nullptr);
}

void FixedSecond::set(int64_t second)
{
    g_second = second;
}

TestImage::TestImage(std::vector<uint8_t> image) : bytes(std::move(image)) {}

// Counts the bytes before the first zero, or all of them if there is none. It is worked out anew
// on each call, so it stays right after retitle.
size_t TestImage::titleLength() const
{
    return static_cast<size_t>(std::find(bytes.begin(), bytes.end(), 0) - bytes.begin());
}

uint32_t TestImage::u32(size_t offset) const
{
    // Copied byte by byte because a title of any length can put the field at an unaligned offset.
    // The caller keeps offset + 4 within the image.
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

void TestImage::setU32(size_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

TestImage& TestImage::open()
{
    // The seed comes from the image itself, so changing it between open and seal scrambles the
    // body under the new seed.
    unscrambleBuffer(bytes.data() + bodyOffset(), bytes.size() - bodyOffset(),
                     static_cast<int32_t>(u32(seedOffset())));
    return *this;
}

TestImage& TestImage::retitle(const std::string& title)
{
    // The tail, from the title's closing zero on, is saved before the title is overwritten. A
    // title longer by 2 moves every later field by 2, and the checksums stay outdated until seal.
    std::vector<uint8_t> rest(bytes.begin() + static_cast<long>(titleLength()), bytes.end());
    bytes.assign(title.begin(), title.end());
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return *this;
}

TestImage& TestImage::seal()
{
    const size_t t = titleLength();
    scrambleBuffer(bytes.data() + bodyOffset(), bytes.size() - bodyOffset(),
                   static_cast<int32_t>(u32(seedOffset())));
    setU32(t + 9, static_cast<uint32_t>(bytes.size()));
    // This checksum covers the scrambled bytes, so it has to come after scrambleBuffer.
    setU32(t + 5, calcCrc32(bytes.data() + seedOffset(), bytes.size() - seedOffset()));
    // Covers the title and its closing zero: for a title of 4 characters, the first 5 bytes, with
    // the result stored at offset 5.
    setU32(t + 1, calcCrc32(bytes.data(), t + 1));
    return *this;
}
