// The generated data set: what the program opens is there, readable, of the sizes it relies on,
// and the archive is reproducible and guarded by the compiled-in CRC-32.
#include <quarzel_data_crc.h>

#include <projectfile/FileCoding.h>
#include <px_core/G_Image.h>
#include <yr_core/R_Crc32.h>
#include <yr_core/R_File.h>

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

// POSIX leaves it to the program to declare this. It is handed to posix_spawn so that the
// generator runs with the test's own environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

const fs::path DIST = QZ_DIST_DIR;

// A file that cannot be opened is recorded as a failure but does not stop the test: the caller
// goes on with an empty vector, so callers that index the bytes check the size or the CRC first.
Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

uint32_t crcOf(const Bytes& bytes)
{
    return R_crc32(bytes.data(), bytes.size());
}

// Entries of the archive in their stored order, with their bytes; fails on a compressed entry.
std::vector<std::pair<std::string, Bytes>> readArchive(const fs::path& path)
{
    std::vector<std::pair<std::string, Bytes>> entries;
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    // The empty list lets the calling test carry on, and its checks for single entries then fail
    // as well.
    if (!archive) {
        ADD_FAILURE() << "cannot open " << path;
        return entries;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        EXPECT_EQ(st.comp_method, ZIP_CM_STORE) << st.name;
        // For a stored entry the size in the archive's directory is the number of bytes to read,
        // so a short read shows up in the comparison below.
        Bytes bytes(st.size);
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        EXPECT_EQ(zip_fread(file, bytes.data(), bytes.size()), static_cast<zip_int64_t>(bytes.size()));
        zip_fclose(file);
        // The name points into memory the archive owns; the string made here is a copy and
        // outlives zip_close.
        entries.emplace_back(st.name, std::move(bytes));
    }
    zip_close(archive);
    return entries;
}

// The format is worked out from the name, so a caller has to pass one with the right extension
// even when the bytes come from somewhere else.
G_Image decode(const std::string& name, const Bytes& bytes)
{
    G_Image image;
    image.loadBuffer(G_Image::determineImageFormat(name.c_str()), bytes.data(), bytes.size(), name.c_str());
    return image;
}

// A folder that lives as long as the object and is deleted with all it holds. Keep it to one
// owner: the destructor of a copy would remove the folder under the original.
struct TempFolder {
    fs::path path;
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "qz-content-XXXXXX").string();
        // mkdtemp writes the unique name over the six X's, which is why it gets a modifiable
        // string and not the literal.
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path); }
};

// Waits for the generator and gives its exit code, or -1 when it could not be started or was ended
// by a signal, so only 0 means success.
int runGenerator(const fs::path& folder)
{
    // Local copies, because argv wants modifiable characters; they have to stay alive until
    // posix_spawn has returned.
    std::string program = QZ_CONTENT_GENERATOR;
    std::string argument = folder.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DataSet, ArchiveHoldsWhatTheProgramOpens)
{
    std::map<std::string, Bytes> entries;
    for (auto& [name, bytes] : readArchive(DIST / "quarzel.qza")) {
        // Names are stored in lower case with forward slashes. The program asks for names such as
        // Data\Splash\K6-3.TGA, so one uniform spelling in the archive gives the lookup something
        // definite to match.
        EXPECT_EQ(name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ\\"), std::string::npos) << name;
        entries[name] = std::move(bytes);
    }
    for (const char* name : {"splash.tga", "data/splash/celeron.tga", "data/splash/p2.tga",
                             "data/splash/p2-xeon.tga", "data/splash/p3.tga", "data/splash/p3-xeon.tga",
                             "data/splash/k6-2.tga", "data/splash/k6-3.tga", "data/splash/k7.tga",
                             "data/title01.jpg", "data/title_demo.jpg", "data/officina.tga",
                             "data/officina.pcx", "tips.txt"})
        EXPECT_TRUE(entries.count(name)) << name;
    // The help page is opened by the desktop's browser: a plain file.
    EXPECT_TRUE(fs::is_regular_file(DIST / "help" / "quarzel.htm"));
    EXPECT_TRUE(fs::is_regular_file(DIST / "help" / "Tallyview.htm"));
    for (const char* page : {"tests.htm", "bumpmap.htm", "imagequality.htm"})
        EXPECT_TRUE(fs::is_regular_file(DIST / "help" / "quarzel" / page)) << page;

    // Pictures: readable, and of the sizes the splash and the title screens rely on.
    const G_Image splash = decode("splash.tga", entries["splash.tga"]);
    // Both kinds of pixel are needed: a wholly opaque or wholly translucent splash would have no
    // shape in its alpha.
    bool opaque = false, translucent = false;
    for (unsigned i = 0; i < splash.getWidth() * splash.getHeight(); ++i) {
        opaque = opaque || splash.getPixels()[i].a == 255;
        translucent = translucent || splash.getPixels()[i].a < 255;
    }
    EXPECT_TRUE(opaque && translucent) << "the splash's alpha must shape its fade";
    for (const auto& [name, bytes] : entries) {
        // Finding the prefix at position 0 makes this a starts-with test; other entries are
        // skipped.
        if (name.rfind("data/splash/", 0) != 0)
            continue;
        const G_Image logo = decode(name, bytes);
        // A logo has to end inside the splash with 3 pixels before it and 70 above it. On a splash
        // 400 wide that allows logos up to 397 wide.
        EXPECT_LE(3 + logo.getWidth(), splash.getWidth()) << name;
        EXPECT_LE(70 + logo.getHeight(), splash.getHeight()) << name;
    }
    for (const char* name : {"data/title01.jpg", "data/title_demo.jpg"}) {
        const G_Image title = decode(name, entries[name]);
        EXPECT_GE(title.getWidth(), 420u) << name;
        EXPECT_LE(title.getWidth(), 640u) << name;
        EXPECT_GE(title.getHeight(), 370u) << name;
        EXPECT_LE(title.getHeight(), 480u) << name;
    }

    // Font: colour and alpha sheets of one size; the grave accent's cell is inked across its
    // whole width, so that a row of them is one unbroken bar.
    const G_Image colour = decode("data/officina.tga", entries["data/officina.tga"]);
    const G_Image alpha = decode("data/officina.pcx", entries["data/officina.pcx"]);
    ASSERT_EQ(colour.getWidth(), 512u);
    ASSERT_EQ(colour.getHeight(), 512u);
    ASSERT_EQ(alpha.getWidth(), 512u);
    ASSERT_EQ(alpha.getHeight(), 512u);
    // The sheet is a grid of 16 x 16 cells, each 32 pixels square, indexed by character code. Code
    // 0x60 is 96: row 96 / 16 = 6 starts at y 192, and 8 more gives 200; column 96 % 16 = 0 starts
    // at x 0.
    const unsigned barRow = 0x60 / 16 * 32 + 8, barColumn = 0x60 % 16 * 32;
    for (unsigned x = barColumn; x < barColumn + 32; ++x)
        EXPECT_EQ(alpha.pixel(x, barRow).r, 255) << x;
    // 'A' is 65, so its cell is column 1, row 4, and covers x 32 to 63 and y 128 to 159.
    const unsigned letterColumn = 'A' % 16 * 32, letterRow = 'A' / 16 * 32;
    unsigned inked = 0;
    for (unsigned y = letterRow; y < letterRow + 32; ++y) {
        EXPECT_EQ(alpha.pixel(letterColumn, y).r, 0) << "column 0 of a glyph cell is the gap";
        for (unsigned x = letterColumn; x < letterColumn + 32; ++x)
            inked += alpha.pixel(x, y).r > 128;
    }
    EXPECT_GT(inked, 40u);

    // Tips: one per line, at least twenty.
    const std::string tips(entries["tips.txt"].begin(), entries["tips.txt"].end());
    size_t lines = 0;
    // A last line without a line end still counts, because its end is then taken as the end of the
    // text; start moves past that and the loop stops.
    for (size_t start = 0, end; start < tips.size(); start = end + 1) {
        end = tips.find('\n', start);
        if (end == std::string::npos)
            end = tips.size();
        // Only lines longer than 20 characters are counted, so blank lines and scraps cannot make
        // up the number.
        lines += end - start > 20;
    }
    EXPECT_GE(lines, 20u);
}

// Tallyview's reference set as the image-quality test rendered it (the seven scenes, the two
// games' frames at 640x480), its thumbnails, and the logo behind OEM.BIN's checked trailer; the
// set is saved as tallyview_reference.png for a look.
TEST(DataSet, TallyviewReferenceSetAndLogo)
{
    // The width is 7 x 256 + 2 x 640 = 3072, and the height is that of the tallest picture, 544,
    // plus 64 for the thumbnail below it.
    QImage montage(7 * 256 + 2 * 640, 544 + 64, QImage::Format_RGB32);
    montage.fill(Qt::gray);
    int left = 0;
    for (int test = 1; test <= 9; ++test) {
        const bool game = test >= 8;
        const unsigned width = game ? 640 : 256, height = game ? 544 : 320;
        const fs::path folder = DIST / "Quality" / "Reference";
        const std::string base = "IQ0" + std::to_string(test);
        G_Image picture;
        picture.load((folder / (base + "I_Reference.BMP")).c_str());
        G_Image thumbnail;
        thumbnail.load((folder / (base + "T_Reference.BMP")).c_str());
        ASSERT_EQ(picture.getWidth(), width);
        ASSERT_EQ(picture.getHeight(), height);
        ASSERT_EQ(thumbnail.getWidth(), game ? 80u : 64u);
        ASSERT_EQ(thumbnail.getHeight(), game ? 60u : 64u);
        // The first eight pixels of the top row carry the stamp in their red channel, one
        // hexadecimal digit each with the highest first: reds of 10 and 11 make 0xAB after two
        // steps. This needs reds of 15 or less, as a larger one would spill into the digit before
        // it.
        uint32_t stamp = 0;
        for (unsigned i = 0; i < 8; ++i)
            stamp = stamp << 4 | picture.pixel(i, 0).r;
        // The files hold no alpha; the stamp was taken over opaque pixels.
        for (unsigned i = 0; i < width * height; ++i)
            picture.getPixels()[i].a = 255;
        // The CRC starts at the second row, since the stamp lies in the first and cannot cover
        // itself. For a scene that is 256 x 319 x 4 = 326,656 bytes.
        EXPECT_EQ(stamp, R_crc32(picture.getPixels() + width, size_t{width} * (height - 1) * 4)) << test;
        // The picture goes to the top of the montage and the thumbnail directly under it, both at
        // the same left edge.
        for (const auto& [image, y] : {std::tuple{&picture, 0}, std::tuple{&thumbnail, int(height)}}) {
            for (unsigned row = 0; row < image->getHeight(); ++row)
                std::memcpy(montage.scanLine(y + int(row)) + left * 4, &image->pixel(0, row), image->getWidth() * 4);
        }
        left += int(width);
    }
    montage.save(QString(QZ_TEST_OUTPUT_DIR) + "/tallyview_reference.png");

    Bytes oem = readFile(DIST / "OEM.BIN");
    // Fatal, because the payload's length is the size less the eight bytes of the trailer, and an
    // unsigned subtraction would wrap on a shorter file.
    ASSERT_GT(oem.size(), 8u);
    const size_t length = oem.size() - 8;
    uint32_t crc = 0;
    int32_t seed = 0;
    std::memcpy(&seed, oem.data() + length, 4);
    std::memcpy(&crc, oem.data() + length + 4, 4);
    // The trailer is the seed followed by the CRC, and the CRC covers the payload in its scrambled
    // form together with the seed. It has to be checked before unscrambleBuffer rewrites the
    // payload in place.
    EXPECT_EQ(crc, calcCrc32(oem.data(), length + 4));
    unscrambleBuffer(oem.data(), length, seed);
    G_Image logo;
    logo.loadBuffer(G_Image::FORMAT_BMP, oem.data(), length, "OEM.BIN");
    EXPECT_EQ(logo.getWidth(), 240u);
}

// The emboss variants rely on bump1 + bump2 being one half wherever they are sampled alike, and
// on heights that change gently enough for an offset of a few texels.
TEST(DataSet, BumpPicturesComeFromOneSmoothHeightField)
{
    std::map<std::string, Bytes> entries;
    for (auto& [name, bytes] : readArchive(DIST / "quarzel.qza"))
        entries[name] = std::move(bytes);
    EXPECT_TRUE(entries.count("data/bumpmap/bumpmap.txt"));
    for (const char* name : {"data/bumpmap/basetex.jpg", "data/bumpmap/envmap.jpg", "data/bumpmap/light.jpg",
                             "data/bumpmap/a_light.jpg"})
        EXPECT_TRUE(entries.count(name)) << name;
    const G_Image bump1 = decode("bump1.jpg", entries["data/bumpmap/bump1.jpg"]);
    const G_Image bump2 = decode("bump2.jpg", entries["data/bumpmap/bump2.jpg"]);
    const G_Image bump3 = decode("bump3.jpg", entries["data/bumpmap/bump3.jpg"]);
    ASSERT_EQ(bump1.getWidth(), 256u);
    ASSERT_EQ(bump2.getWidth(), 256u);
    ASSERT_EQ(bump3.getWidth(), 256u);
    // The extremes start at the opposite ends of the range, so the first pixel already sets both.
    int worstSum = 0, worstStep = 0, lowest = 255, highest = 0;
    for (unsigned y = 0; y < 256; ++y)
        for (unsigned x = 0; x < 256; ++x) {
            // Reds of 90 and 40 add up to 130, which is 2 away from 128. The allowance of 4 leaves
            // room for the loss of JPEG coding.
            worstSum = std::max(worstSum, std::abs(bump1.pixel(x, y).r + bump2.pixel(x, y).r - 128));
            const int h = bump3.pixel(x, y).r;
            // Compares each height with its right and lower neighbours. The modulo takes x 255
            // back to 0, so the seams where the picture repeats have to be as gentle as its
            // inside.
            worstStep = std::max({worstStep, std::abs(h - bump3.pixel((x + 1) % 256, y).r),
                                  std::abs(h - bump3.pixel(x, (y + 1) % 256).r)});
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
        }
    EXPECT_LE(worstSum, 4);
    EXPECT_LT(worstStep, 64);
    EXPECT_GT(highest - lowest, 100) << "the field must carry relief";
}

TEST(DataSet, PicturesLoadFromTheArchiveByTheProgramsNames)
{
    // The current folder and the open archive belong to the one global File, so both are put back
    // for the tests that follow.
    const std::string previous = File->getCurrentDirectory();
    ASSERT_NE(File->changeDirectory(DIST.c_str()), 0);
    File->openArchive((DIST / "quarzel.qza").c_str());
    EXPECT_EQ(File->where("data\\title01.jpg"), R_File::InArchive);
    // Loading errors are thrown as pointers. Catching them here, and using checks that do not
    // return early, makes sure the archive is closed and the folder restored below.
    try {
        EXPECT_EQ(G_Image("data\\title01.jpg").getWidth(), 640u);
        EXPECT_EQ(G_Image("Data\\Splash\\K6-3.TGA").getHeight(), 40u);
        EXPECT_EQ(G_Image("splash.tga").getWidth(), 400u);
    } catch (R_Exception* e) {
        ADD_FAILURE() << e->getErrorMessage();
    }
    File->closeArchive();
    File->changeDirectory(previous.c_str());
}

TEST(DataSet, RegeneratingGivesTheSameFilesAndTheirCompiledCrcs)
{
    const TempFolder again;
    ASSERT_EQ(runGenerator(again.path), 0);
    const struct {
        const char* file;
        uint32_t crc;
    } checked[] = {{"quarzel.qza", QZ_ARCHIVE_CRC}, {"music.dat", QZ_MUSIC_CRC}};
    // Three checks for each file: the shipped one and a fresh one both have the compiled-in CRC,
    // and they agree byte by byte, which says more than equal checksums do.
    for (const auto& [file, crc] : checked) {
        const Bytes built = readFile(DIST / file);
        EXPECT_EQ(crcOf(built), crc) << file;
        const Bytes regenerated = readFile(again.path / file);
        EXPECT_EQ(crcOf(regenerated), crc) << file;
        // A plain truth check, so that a difference does not make the test print two whole files.
        EXPECT_TRUE(regenerated == built) << file;
    }
}

TEST(DataSet, AnyChangedByteFailsTheCrcCheck)
{
    const Bytes original = readFile(DIST / "quarzel.qza");
    ASSERT_EQ(crcOf(original), QZ_ARCHIVE_CRC);
    // The first, middle and last bytes, so that a checksum which left out either end would be
    // noticed.
    for (size_t offset : {size_t{0}, original.size() / 2, original.size() - 1}) {
        Bytes copy = original;
        // Flips a single bit. CRC-32 detects every one-bit change, so the inequality below is
        // certain and not a matter of luck.
        copy[offset] ^= 0x01;
        EXPECT_NE(crcOf(copy), QZ_ARCHIVE_CRC) << offset;
    }
}

} // namespace
