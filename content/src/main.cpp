// The content generator: writes the program's data set into the program folder and packs the
// archived part into quarzel.qza. Usage:
//   quarzel_content <program folder> [<CRC header to write> [<folder of the window pictures>]]
// Output depends only on this program and its text files, never on the time or the machine's
// settings: the archive is compared byte for byte by its CRC-32 at start-up.

#include "Artwork.h"
#include "BumpPictures.h"
#include "DataArchive.h"
#include "DemoPictures.h"
#include "GamePictures.h"
#include "LevelContent.h"
#include "MusicContent.h"
#include "ParticleContent.h"
#include "PictureWriters.h"
#include "RasterPictures.h"
#include "ReferencePictures.h"
#include "SceneContent.h"

#include <yr_core/R_Crc32.h>
#include <yr_core/R_ReplaceFile.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> readSourceFile(const char* name)
{
    const fs::path path = fs::path(QZ_CONTENT_FILES) / name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaced whole, so that a failed run leaves no half-written file.
void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    R_ReplaceFile file(path.string());
    if (!file.write(bytes.data(), bytes.size()) || !file.commit())
        throw std::runtime_error("cannot write " + path.string() + ": " + file.reason());
}

std::vector<uint8_t> fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<ArchiveEntry> archivedContent()
{
    std::vector<ArchiveEntry> entries;
    const TgaLayout tga32{.withAlpha = true, .runLength = true, .topDown = false};
    entries.push_back({"splash.tga", writeTga(drawSplash(), tga32)});

    const struct {
        const char* file;
        const char* name;
        uint32_t accent;
    } logos[] = {
        {"celeron", "Celeron", 0x2A6FB8}, {"p2", "Pentium II", 0x1D4E9E},
        {"p2-xeon", "Pentium II Xeon", 0x3A3F9E}, {"p3", "Pentium III", 0x1C6CA8},
        {"p3-xeon", "Pentium III Xeon", 0x43389A}, {"k6-2", "K6-2", 0x1F8A55},
        {"k6-3", "K6-III", 0x24806E}, {"k7", "K7", 0x2E7D32},
    };
    for (const auto& logo : logos)
        entries.push_back({std::string("data/splash/") + logo.file + ".tga", writeTga(drawCpuLogo(logo.name, logo.accent), tga32)});

    entries.push_back({"data/title01.jpg", writeJpeg(drawTestTitle(), 92)});
    entries.push_back({"data/title_demo.jpg", writeJpeg(drawDemoTitle(), 92)});

    const FontSheet font = drawTitleFont();
    std::vector<G_Color> greyRamp(256);
    for (unsigned i = 0; i < 256; ++i)
        greyRamp[i] = G_Color(static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
    entries.push_back({"data/officina.tga", writeTga(font.colour, TgaLayout{.withAlpha = false, .runLength = true, .topDown = false})});
    entries.push_back({"data/officina.pcx", writePcx8(font.colour.getWidth(), font.colour.getHeight(), font.alpha, greyRamp)});

    // Fine texel detail survives a high quality setting.
    for (const RasterPicture& picture : rasterPictures())
        entries.push_back({picture.name, writeJpeg(picture.image, 95)});
    // Heights survive a high quality setting: the emboss passes subtract neighbouring texels.
    for (const BumpPicture& picture : bumpPictures())
        entries.push_back({picture.name, writeJpeg(picture.image, 97)});
    entries.push_back({"data/bumpmap/bumpmap.txt", readSourceFile("bumpmap.txt")});
    for (ArchiveEntry& entry : gamePictures())
        entries.push_back(std::move(entry));
    for (DemoPicture& picture : demoPictures())
        entries.push_back({std::move(picture.name), std::move(picture.bytes)});

    entries.push_back({"tips.txt", readSourceFile("tips.txt")});
    entries.push_back({"aboutpic.pcx", writePcx24(drawAboutPicture())});
    std::vector<SceneFile> scenes = sceneContent();
    for (SceneFile& file : particleContent())
        scenes.push_back(std::move(file));
    for (SceneFile& file : levelContent())
        scenes.push_back(std::move(file));
    for (SceneFile& file : scenes)
        entries.push_back({std::move(file.name), std::move(file.bytes)});
    return entries;
}

std::string crcConstant(const char* name, const fs::path& file)
{
    const std::vector<uint8_t> bytes = fileBytes(file);
    char value[16];
    std::snprintf(value, sizeof value, "0x%08Xu", R_crc32(bytes.data(), bytes.size()));
    return std::string("inline constexpr uint32_t ") + name + " = " + value + ";\n";
}

void writeCrcHeader(const fs::path& path, const fs::path& dist)
{
    const std::string text = std::string("#pragma once\n")
        + "// Generated by the content generator: CRC-32 of the data files as built.\n"
          "#include <cstdint>\n\n"
        + crcConstant("QZ_ARCHIVE_CRC", dist / "quarzel.qza") + crcConstant("QZ_MUSIC_CRC", dist / "music.dat");
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s <program folder> [<CRC header> [<picture folder>]]\n", argv[0]);
        return 2;
    }
    // libzip stamps entries through the local time zone; Qt must not need a display.
    setenv("TZ", "UTC", 1);
    tzset();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    try {
        const fs::path dist = argv[1];
        const fs::path archive = dist / "quarzel.qza";
        fs::create_directories(dist);
        writeDataArchive(archive.string(), archivedContent());
        // Played from the program folder by the music library.
        writeFile(dist / "music.dat", musicModule());
        // The help pages are opened by the desktop's browser, so they stay plain files.
        writeFile(dist / "help" / "quarzel.htm", readSourceFile("quarzel.htm"));
        writeFile(dist / "help" / "Tallyview.htm", readSourceFile("Tallyview.htm"));
        writeFile(dist / "help" / "Tallyview" / "Submit.htm", readSourceFile("Submit.htm"));
        // Tallyview's upgrade logo, a plain file beside the program.
        writeFile(dist / "OEM.BIN", packCheckedData(drawUpgradeLogo().encodeBmp24(), 19990621));
        writeFile(dist / "help" / "quarzel.css", readSourceFile("quarzel.css"));
        for (const char* page : {"tests.htm", "bumpmap.htm", "imagequality.htm"})
            writeFile(dist / "help" / "quarzel" / page, readSourceFile(page));
        if (argc == 4) {
            // Built into the program as resources, so they are PNG files of their own.
            for (const UiPicture& picture : drawUiPictures()) {
                const fs::path path = fs::path(argv[3]) / (picture.name + ".png");
                fs::create_directories(path.parent_path());
                if (!picture.image.save(QString::fromStdString(path.string()), "PNG"))
                    throw std::runtime_error("cannot write " + path.string());
            }
        }
        if (argc >= 3)
            writeCrcHeader(argv[2], dist);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quarzel_content: %s\n", e.what());
        return 1;
    }
    return 0;
}
