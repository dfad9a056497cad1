/*
 * Exercises the global File object on real temporary folders and on ZIP archives built byte by
 * byte in memory. makeZip turns ZipEntry values into an archive, which the fixture writes to disk
 * and opens; small helpers then load or list through File so that tests compare plain strings.
 * File keeps its archive, archive handling switch, current folder and running search between
 * calls, so the fixture resets the first three around each test.
 */
#include "ThrownBy.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"
#include "yr_core/R_Memory.h"
#include "yr_core/R_System.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A minimal ZIP writer of our own, so that the reader is checked against the format rather
// than against the library it uses, and so that broken archives are easy to make.
struct ZipEntry {
    // Tests fill these fields by position, so their order must stay: {"a.txt", "alpha", 8, 0,
    // false, 3} sets method, flags, badCrc and sizeSkew.
    std::string name;
    std::string data;
    uint16_t method = 0;  // 0 stored, 8 deflate (written as stored deflate blocks)
    uint16_t flags = 0;
    bool badCrc = false;
    int64_t sizeSkew = 0;  // added to the uncompressed size in both headers
    bool zip64 = false;    // sizes in a ZIP64 field, 0xFFFFFFFF in the headers
};

// Writes the low 16 bits, low byte first, as ZIP stores its fields; higher bits are dropped.
void put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Sends the low half first: 0x04034b50 becomes 50 4B 03 04, the bytes that open a local ZIP
// header.
void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void put64(std::string& out, uint64_t v)
{
    put32(out, static_cast<uint32_t>(v));
    put32(out, static_cast<uint32_t>(v >> 32));
}

// Writes each entry's local header, name, extra field and data to out while collecting the
// matching directory records, then appends the directory and the end record. Nothing is checked
// here: bad names, clashes and false sizes go in as given.
std::string makeZip(const std::vector<ZipEntry>& entries)
{
    // The DOS date packs years since 1980, month and day, here 1 January 2000.
    constexpr uint32_t kDate = ((2000 - 1980) << 9) | (1 << 5) | 1;
    std::string out, directory;
    for (const ZipEntry& e : entries) {
        std::string stored = e.method == 8 ? std::string() : e.data;
        // A stored deflate block holds its length in 16 bits, so 70000 bytes become blocks of
        // 65535 and 4465. The at == 0 test gives empty data one final block, without which the
        // stream would have no end.
        for (size_t at = 0; e.method == 8 && (at < e.data.size() || at == 0); at += 0xFFFF) {
            const size_t length = std::min<size_t>(e.data.size() - at, 0xFFFF);
            // Bit 0 marks the last block and the two type bits stay 0 for stored; the rest is
            // padding, as the length must start on a byte boundary.
            stored += at + length == e.data.size() ? '\x01' : '\x00';
            put16(stored, static_cast<uint32_t>(length));
            // Deflate repeats the length as its one's complement: 5 is followed by 0xFFFA.
            put16(stored, ~static_cast<uint32_t>(length) & 0xFFFF);
            stored += e.data.substr(at, length);
        }
        const uint32_t crc = File->CRC32(e.data.data(), e.data.size()) ^ (e.badCrc ? 1u : 0u);
        // The sum is signed so that a negative skew works: 22 bytes with a skew of -10 are
        // declared as 12.
        const auto size = static_cast<uint64_t>(static_cast<int64_t>(e.data.size()) + e.sizeSkew);
        std::string extra;
        // The ZIP64 field has the uncompressed size before the compressed one, the opposite of the
        // 32-bit sizes in the headers.
        if (e.zip64) {
            put16(extra, 0x0001);
            put16(extra, 16);
            put64(extra, size);
            put64(extra, stored.size());
        }
        // Taken before the local header is written, since the directory record must point at its
        // first byte.
        const auto offset = static_cast<uint32_t>(out.size());
        // The run from the needed version to the extra length is laid out alike in local headers
        // and directory records, so one lambda writes both and a false size appears in both.
        auto header = [&](std::string& h) {
            put16(h, e.zip64 ? 45 : 20);
            put16(h, e.flags);
            put16(h, e.method);
            put16(h, 0);
            put16(h, kDate);
            put32(h, crc);
            put32(h, e.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(stored.size()));
            put32(h, e.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(size));
            put16(h, static_cast<uint32_t>(e.name.size()));
            put16(h, static_cast<uint32_t>(extra.size()));
        };
        put32(out, 0x04034b50);
        header(out);
        out += e.name + extra + stored;
        put32(directory, 0x02014b50);
        put16(directory, 45);
        header(directory);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += e.name + extra;
    }
    const auto directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    // The end record is 22 bytes, as its comment is empty; readers find the directory through the
    // size and offset in it.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(entries.size()));
    put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

// Creates missing parent folders and replaces an existing file. The stream is a temporary that
// closes within its statement, so the bytes are in the file on return. File is bypassed.
void write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the buffer by its reported size, so zero bytes survive, then returns it through
// File->free. When load throws, the exception passes on with nothing to release here.
std::string loaded(const char* name)
{
    size_t size = 0;
    void* data = File->load(name, &size);
    std::string text(static_cast<const char*>(data), size);
    File->free(data);
    return text;
}

// Runs a search to its end and keeps the order File reports. findNext takes no handle, so finish
// one search before starting another.
std::vector<std::string> found(const char* pattern)
{
    std::vector<std::string> names;
    for (const char* name = File->findFirst(pattern); name; name = File->findNext())
        names.emplace_back(name);
    return names;
}

// Gives each test its own folder and a File with no open archive, archive handling on and that
// folder current.
class FileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so the name needs a writable array.
        char pattern[] = "/tmp/qz-file-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_previous = fs::current_path();
        Sys->setLogFile((m_root / "test.log").c_str());
        File->closeArchive();
        File->setArchiveHandling(1);
        ASSERT_TRUE(File->changeDirectory(m_root.c_str()));
    }

    void TearDown() override
    {
        // Leave the folder before it is removed, or the process would stand in a deleted folder.
        File->changeDirectory(m_previous.c_str());
        File->closeArchive();
        File->setArchiveHandling(1);
        fs::remove_all(m_root);
    }

    // An archive in its own folder, which becomes the current folder.
    void useArchive(const std::vector<ZipEntry>& entries)
    {
        write(m_root / "pack" / "quarzel.qza", makeZip(entries));
        File->openArchive((m_root / "pack" / "quarzel.qza").c_str());
        // Archived names count from the archive's folder, so entering it lets data/x.jpg reach the
        // entry of that name.
        ASSERT_TRUE(File->changeDirectory((m_root / "pack").c_str()));
    }

    fs::path m_root;
    fs::path m_previous;
};

TEST_F(FileTest, WindowsNamesResolveWithoutCaseInFolderAndArchive)
{
    write(m_root / "disk" / "data" / "title01.jpg", "from the folder");
    ASSERT_TRUE(File->changeDirectory((m_root / "disk").c_str()));
    EXPECT_EQ(File->where("Data\\Title01.JPG"), R_File::InFolder);
    EXPECT_EQ(loaded("Data\\Title01.JPG"), "from the folder");
    EXPECT_EQ(File->size("DATA/TITLE01.jpg"), 15u);
    // The folder x need not exist: x and the .. after it cancel out, and the answer has the
    // spelling found on disk.
    EXPECT_EQ(File->getFullPathName("Data\\.\\x\\..\\Title01.JPG"), (m_root / "disk/data/title01.jpg").string());

    useArchive({{"data/", ""}, {"data/title01.jpg", "from the archive"}});
    EXPECT_EQ(File->where("Data\\Title01.JPG"), R_File::InArchive);
    EXPECT_EQ(loaded("Data\\Title01.JPG"), "from the archive");
    EXPECT_EQ(File->size("data\\title01.jpg"), 16u);
    // An archived file is as old as its archive, so a regenerated archive outdates caches.
    const fs::path archive = m_root / "pack" / "quarzel.qza";
    // An hour's step makes the new time differ from the one at opening, so a time remembered from
    // openArchive would fail.
    fs::last_write_time(archive, fs::last_write_time(archive) + std::chrono::hours(1));
    struct stat archiveInfo;
    ASSERT_EQ(stat(archive.c_str(), &archiveInfo), 0);
    EXPECT_EQ(File->timeStamp("Data\\Title01.JPG"), archiveInfo.st_mtime);
    EXPECT_TRUE(File->isDirectory("DATA"));

    // The folder overrides the archive; with archive handling off only the folder counts.
    write(m_root / "pack" / "DATA" / "Title01.jpg", "override");
    EXPECT_EQ(File->where("data\\title01.jpg"), R_File::InFolder);
    EXPECT_EQ(loaded("data\\title01.jpg"), "override");
    // With the override gone, only the archive holds the name, so switching it off below must
    // leave nothing to find.
    fs::remove_all(m_root / "pack" / "DATA");

    File->setArchiveHandling(0);
    EXPECT_EQ(File->getArchiveHandling(), 0);
    EXPECT_EQ(File->where("Data\\Title01.JPG"), R_File::Nowhere);
    EXPECT_FALSE(File->exists("Data\\Title01.JPG"));
    EXPECT_FALSE(File->isDirectory("data"));
    EXPECT_EQ(File->timeStamp("Data\\Title01.JPG"), 0);
    EXPECT_EQ(thrownBy([] { File->load("Data\\Title01.JPG"); }), "Could not find file Data\\Title01.JPG");
    EXPECT_EQ(thrownBy([] { File->size("Data\\Title01.JPG"); }), "Could not find file Data\\Title01.JPG");
}

TEST_F(FileTest, ChangeDirectoryEntersFoldersThatExistOnlyInTheArchive)
{
    useArchive({{"data/fillrate/plate.tga", "plate"}});
    const fs::path pack = m_root / "pack";

    File->setArchiveHandling(0);
    EXPECT_FALSE(File->changeDirectory("data\\fillrate"));
    File->setArchiveHandling(1);

    ASSERT_TRUE(File->changeDirectory("Data\\FillRate"));
    // No real folder supplies a spelling here, so the caller's is kept.
    EXPECT_EQ(File->getCurrentDirectory(), (pack / "Data/FillRate").string());
    EXPECT_EQ(fs::current_path(), pack) << "the working folder stays at the deepest real folder";
    EXPECT_EQ(File->where("PLATE.TGA"), R_File::InArchive);
    // A failed change must leave the current folder alone; the two steps up below, FillRate to
    // Data to pack, count on it.
    EXPECT_FALSE(File->changeDirectory("missing"));

    ASSERT_TRUE(File->changeDirectory(".."));
    ASSERT_TRUE(File->changeDirectory(".."));
    EXPECT_EQ(File->getCurrentDirectory(), pack.string());
    EXPECT_EQ(File->where("data\\fillrate\\plate.tga"), R_File::InArchive);

    // A real folder is entered for real, so code that opens names by itself agrees.
    fs::create_directories(pack / "Real");
    ASSERT_TRUE(File->changeDirectory("real"));
    EXPECT_EQ(fs::current_path(), pack / "Real");
}

// A program folder whose data folder is a link to elsewhere (a copied program beside a shared
// data folder that caches were written to) still finds the archive-only folders below it, and
// an archive reached through a link still serves the folders below the link.
TEST_F(FileTest, LinkedFoldersKeepTheirPlaceInTheArchivesTree)
{
    useArchive({{"data/fillrate/plate.tga", "plate"}});
    const fs::path pack = m_root / "pack";
    // The shared folder has no fillrate, so below the link that folder comes from the archive
    // alone.
    fs::create_directories(m_root / "shared" / "data" / "gamescene1");
    fs::create_directory_symlink(m_root / "shared" / "data", pack / "data");

    ASSERT_TRUE(File->changeDirectory("data\\fillrate"));
    EXPECT_EQ(File->getCurrentDirectory(), (pack / "data/fillrate").string());
    EXPECT_EQ(File->where("plate.tga"), R_File::InArchive);
    EXPECT_EQ(found("*.tga"), std::vector<std::string>{"plate.tga"});
    // Two steps up must return to pack; going up from the link's target would end in shared
    // instead.
    ASSERT_TRUE(File->changeDirectory("..\\.."));
    EXPECT_EQ(File->getCurrentDirectory(), pack.string());

    // Removes the link, not the folder it points to, so data exists only in the archive for the
    // second half.
    fs::remove(pack / "data");
    fs::create_directory_symlink(pack, m_root / "linked");
    File->openArchive((m_root / "linked" / "quarzel.qza").c_str());
    ASSERT_TRUE(File->changeDirectory((m_root / "linked" / "data" / "fillrate").c_str()));
    EXPECT_EQ(File->where("plate.tga"), R_File::InArchive);
    EXPECT_EQ(found("*.tga"), std::vector<std::string>{"plate.tga"});
}

// A lookup scope changes no answer: names that resolve by case, archive-only folders, missing
// files and writes through File come out as without it, and once the scope ends a file made
// behind File's back is found.
TEST_F(FileTest, LookupScopesAnswerAsTheFoldersDo)
{
    useArchive({{"race/textures/wall.tga", "archived wall"}, {"race/circuit.kf", "archived circuit"}});
    const fs::path pack = m_root / "pack";
    // These two names differ only in case, so a request has to choose: C (0x43) sorts before c
    // (0x63), and CACHE.vft wins.
    write(pack / "Race" / "cache.VFT", "lower");
    write(pack / "Race" / "CACHE.vft", "upper");
    write(pack / "Race" / "circuit.kf", "circuit on disk");
    const char* names[] = {"RACE\\TEXTURES\\WALL.TGA", "race/circuit.kf", "Race\\Cache.vft", "race\\CACHE.vft",
                           "race/missing.kf", "..\\pack\\RACE\\textures\\..\\Circuit.KF", "race\\textures\\none.tga"};
    // Builds one string per name from location, full path and contents, so a change in one of the
    // three shows. Missing files get no contents, as load would throw.
    const auto answers = [&names] {
        std::vector<std::string> all;
        for (const char* name : names) {
            const R_File::Location where = File->where(name);
            all.push_back(std::to_string(where) + " " + File->getFullPathName(name) + " "
                          + (where == R_File::Nowhere ? std::string() : loaded(name)));
        }
        return all;
    };
    const std::vector<std::string> plain = answers();
    EXPECT_EQ(plain[2], "1 " + (pack / "Race/CACHE.vft").string() + " upper") << "first spelling in byte order";
    {
        const R_File::LookupScope scope;
        // Asked twice, so that both a first and a repeated lookup within the scope are compared.
        EXPECT_EQ(answers(), plain);
        EXPECT_EQ(answers(), plain);
        const R_File::LookupScope nested;
        ASSERT_TRUE(File->changeDirectory("RACE\\Textures"));
        EXPECT_EQ(File->getCurrentDirectory(), (pack / "Race/Textures").string());
        EXPECT_EQ(loaded("wall.tga"), "archived wall");
        ASSERT_TRUE(File->changeDirectory("..\\.."));
        EXPECT_EQ(File->getCurrentDirectory(), pack.string());
        // Asking for the missing file first matters: a remembered miss would hide the file that
        // save makes next.
        EXPECT_EQ(File->where("race/missing.kf"), R_File::Nowhere);
        ASSERT_TRUE(File->save("RACE\\Missing.KF", "saved", 5));
        EXPECT_EQ(loaded("race/missing.kf"), "saved");
        EXPECT_TRUE(File->del("race/missing.kf"));
        EXPECT_EQ(File->where("race/missing.kf"), R_File::Nowhere);
        EXPECT_EQ(answers(), plain);
    }
    write(pack / "Race" / "late.kf", "made meanwhile");
    EXPECT_EQ(loaded("race\\LATE.KF"), "made meanwhile");
    {
        const R_File::LookupScope scope;
        EXPECT_EQ(answers(), plain);
    }
    // With the preferred spelling gone, the same request must fall to cache.VFT.
    fs::remove(pack / "Race" / "CACHE.vft");
    EXPECT_EQ(loaded("race\\CACHE.vft"), "lower");
}

// 0xCBF43926 is the well-known CRC-32 check value for the digits 1 to 9. makeZip uses File->CRC32
// too, so this test ties its archives to the standard.
TEST_F(FileTest, Crc32IsTheStandardChecksum)
{
    write(m_root / "check.txt", "123456789");
    size_t size = 0;
    void* data = File->load("check.txt", &size);
    EXPECT_EQ(File->CRC32(data, size), 0xCBF43926u);
    File->free(data);
}

TEST_F(FileTest, LoadIntoCallerBufferRefusesWhatDoesNotFit)
{
    write(m_root / "nine.bin", "123456789");
    // Exactly the file's size, with no room for a terminator, so the string below is built with an
    // explicit length.
    char buffer[9];
    EXPECT_EQ(File->load(buffer, "NINE.BIN", sizeof buffer), 9u);
    EXPECT_EQ(std::string(buffer, 9), "123456789");
    // One byte less than the file needs, the smallest shortage, must be refused.
    EXPECT_EQ(thrownBy([&] { File->load(buffer, "nine.bin", 8); }),
              "File nine.bin (9 bytes) does not fit its buffer of 8 bytes");
    EXPECT_EQ(thrownBy([&] { File->load(buffer, "none.bin", 8); }), "Could not find file none.bin");
}

TEST_F(FileTest, SaveReplacesThroughATemporaryFileAndCreatesFolders)
{
    ASSERT_TRUE(File->save("Quality\\IQ01I_LastI.bmp", "first", 5));
    const fs::path saved = m_root / "Quality" / "IQ01I_LastI.bmp";
    EXPECT_EQ(read(saved), "first");

    // The old file is replaced by a rename, not rewritten in place: a second link to it keeps
    // the old bytes whole, and the file's mode survives.
    ASSERT_EQ(link(saved.c_str(), (m_root / "old").c_str()), 0);
    ASSERT_EQ(chmod(saved.c_str(), 0640), 0);
    // Another spelling must reach the existing file rather than create a second one beside it.
    ASSERT_TRUE(File->save("quality\\iq01i_lasti.BMP", "second", 6));
    EXPECT_EQ(read(saved), "second");
    EXPECT_EQ(read(m_root / "old"), "first");
    EXPECT_EQ(fs::status(saved).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root / "Quality"), fs::directory_iterator()), 1)
        << "no temporary file left, and no second spelling of the name";

    // A failed save reports 0 and leaves the old file alone.
    write(m_root / "plain", "a file, not a folder");
    // Two ways to fail: a plain file stands where a folder is needed, then a folder stands where
    // the file should go.
    EXPECT_FALSE(File->save("plain\\x.bin", "x", 1));
    EXPECT_FALSE(File->save("Quality", "x", 1));
    EXPECT_EQ(read(saved), "second");

    // The first append creates the file; the second finds it under another spelling and adds to
    // its end.
    ASSERT_TRUE(File->append("cache.vft", "head", 4));
    ASSERT_TRUE(File->append("CACHE.vft", "-tail", 5));
    EXPECT_EQ(read(m_root / "cache.vft"), "head-tail");
    EXPECT_TRUE(File->del("Cache.VFT"));
    EXPECT_FALSE(File->del("Cache.VFT"));
    EXPECT_EQ(File->where("cache.vft"), R_File::Nowhere);
}

TEST_F(FileTest, FindListsFolderAndArchiveSortedByName)
{
    useArchive({{"a.kf", "archive"}, {"c.kf", "archive"}, {"B.kf", "archive"}, {"sub/e.kf", "archive"}});
    const fs::path pack = m_root / "pack";
    write(pack / "b.kf", "folder");
    write(pack / "D.KF", "folder");
    write(pack / "notes.txt", "");
    fs::create_directories(pack / "folder.kf");

    // The folder's b.kf hides the archived B.kf, so the name comes once. Sorting ignores case, as
    // byte order would put D.KF first, and the folder named folder.kf is left out although it
    // matches.
    EXPECT_EQ(found("*.kf"), (std::vector<std::string>{"a.kf", "b.kf", "c.kf", "D.KF"}));
    EXPECT_EQ(File->findNext(), nullptr);
    // Results are bare names without the pattern's folder, and ? stands for one character.
    EXPECT_EQ(found("SUB\\?.KF"), std::vector<std::string>{"e.kf"});
    EXPECT_EQ(found("d.kf"), std::vector<std::string>{"D.KF"});
    EXPECT_EQ(found("*.*").size(), 6u);  // quarzel.qza, notes.txt and the four objects
    EXPECT_TRUE(found("*.vue").empty());

    File->setArchiveHandling(0);
    EXPECT_EQ(found("*.kf"), (std::vector<std::string>{"b.kf", "D.KF"}));
}

TEST_F(FileTest, TemporaryNamesArePrivateAndNeverReused)
{
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    const std::string previous = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", m_root.c_str(), 1);
    fs::create_directories(m_root / "quarzel");
    // Opened to others on purpose, so that the later check proves tmpName narrows an existing
    // folder to its owner.
    fs::permissions(m_root / "quarzel", fs::perms(0755));

    const std::string first = File->tmpName("shot%04i.bmp");
    const std::string second = File->tmpName("shot%04i.bmp");
    EXPECT_EQ(first, (m_root / "quarzel" / "shot0000.bmp").string());
    EXPECT_EQ(second, (m_root / "quarzel" / "shot0001.bmp").string());
    EXPECT_TRUE(fs::exists(first)) << "the name is taken as soon as it is handed out";
    EXPECT_EQ(fs::status(m_root / "quarzel").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(File->getTempFolder(), (m_root / "quarzel").string() + "/");
    // Numbering starts at 00 again although two shot names are taken, and the pattern's own
    // subfolder is kept.
    EXPECT_EQ(File->tmpName("Quality\\IQ%02uI.bmp"), (m_root / "quarzel/Quality/IQ00I.bmp").string());

    // A pattern needs exactly one integer conversion and must stay inside the temporary folder;
    // these have none, the wrong kind, two, or a path with .. parts.
    for (const char* pattern : {"shot.bmp", "shot%s.bmp", "%i%i.bmp", "%n", "..\\..\\%i.bmp", "%i\\.."})
        EXPECT_EQ(thrownBy([&] { File->tmpName(pattern); }), std::string("Invalid temporary file name pattern ") + pattern);

    // An unset variable and an empty one differ, so the variable is removed if it was not there
    // before.
    if (saved)
        setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(FileTest, MalformedArchivesAreRefusedWhole)
{
    // The cut case drops 30 bytes from this: the 22-byte end record and the last 8 bytes of the
    // directory.
    const std::string sound = makeZip({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Subtracting the data's length from the skew makes the declared size exact: 5 bytes plus
    // 3000000000 - 5 gives the 3000000000 in the message. Flag bit 0 marks an entry as encrypted.
    const Case cases[] = {
        {"text", "this is not an archive at all", "its directory is damaged"},
        {"empty", "", "it is not a ZIP file"},
        {"cut", sound.substr(0, sound.size() - 30), "its directory is damaged"},
        {"names differing in case", makeZip({{"Data/a.txt", "1"}, {"data/A.TXT", "2"}}), "two entries have the same name (data/A.TXT)"},
        {"escaping name", makeZip({{"../evil.txt", "x"}}), "an entry has an unusable name (../evil.txt)"},
        {"absolute name", makeZip({{"/etc/evil", "x"}}), "an entry has an unusable name (/etc/evil)"},
        {"file and folder", makeZip({{"data", "x"}, {"data/a.txt", "y"}}), "a name is used for a file and a folder (data)"},
        {"encrypted", makeZip({{"a.txt", "alpha", 0, 1}}), "an entry is encrypted (a.txt)"},
        {"unknown method", makeZip({{"a.txt", "alpha", 12}}), "an entry uses an unsupported compression method (a.txt)"},
        {"stored sizes differ", makeZip({{"a.txt", "alpha", 0, 0, false, 3}}), "a stored entry has two different sizes (a.txt)"},
        // Sizes no entry of the data set comes near, whatever their ratio to the stored bytes.
        {"size 0xFFFFFFFF without ZIP64", makeZip({{"a.txt", "alpha", 8, 0, false, 0xFFFFFFFFll - 5}}),
         "an entry claims an impossible size (a.txt: 4294967295 bytes)"},
        {"3 GB from 5 bytes", makeZip({{"a.txt", "alpha", 8, 0, false, 3000000000ll - 5}}),
         "an entry claims an impossible size (a.txt: 3000000000 bytes)"},
        {"300 MB from 300 KB", makeZip({{"a.bin", std::string(300000, 'z'), 8, 0, false, 300000000ll - 300000}}),
         "an entry claims an impossible size (a.bin: 300000000 bytes)"},
        {"5 GB in ZIP64", makeZip({{"a.bin", std::string(300000, 'z'), 8, 0, false, 5000000000ll - 300000, true}}),
         "an entry claims an impossible size (a.bin: 5000000000 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = m_root / "bad.qza";
        write(path, c.bytes);
        const std::string message = thrownBy([&] { File->openArchive(path.c_str()); });
        // rfind from position 0 can match only at the start, so this checks the message's prefix.
        EXPECT_EQ(message.rfind("Data archive " + path.string() + " is refused: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        // After a refusal no archive may remain open, not even in part.
        EXPECT_EQ(File->getArchivePath(), "");
    }
}

TEST_F(FileTest, DamagedEntryIsNeverHalfRead)
{
    // The archive opens despite its bad entries: a wrong checksum or a false size within bounds
    // shows only when the data is read.
    useArchive({{"good.txt", "good"},
                {"bad.txt", "bad data", 0, 0, true},
                {"packed.txt", "deflated text", 8},
                {"wide.txt", "sizes in ZIP64", 8, 0, false, 0, true},
                {"short.txt", "inflates past its size", 8, 0, false, -10}});
    EXPECT_EQ(loaded("good.txt"), "good");
    EXPECT_EQ(loaded("packed.txt"), "deflated text");
    EXPECT_EQ(loaded("wide.txt"), "sizes in ZIP64");
    EXPECT_NE(thrownBy([] { File->load("short.txt"); })
                  .find("short.txt is damaged (it holds more than the 12 bytes the directory says)"),
              std::string::npos);

    // Taken after the successful loads above have returned their buffers, so a difference can come
    // only from the failed load.
    const size_t before = R_Memory::bytesInUse();
    const std::string message = thrownBy([] { File->load("bad.txt"); });
    EXPECT_NE(message.find("bad.txt is damaged"), std::string::npos) << message;
    EXPECT_EQ(R_Memory::bytesInUse(), before) << "the half-read buffer is given back";
    char buffer[16];
    // The 16-byte buffer has room for the 8 bytes of data, so the refusal must come from the
    // damage and not from the size.
    EXPECT_NE(thrownBy([&] { File->load(buffer, "BAD.TXT", sizeof buffer); }).find("is damaged"), std::string::npos);
}

}
