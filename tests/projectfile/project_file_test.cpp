/*
 * Exercises whole project and template files: saving, reloading, the header's layout, and the
 * refusal of damaged or oversized data. A test usually fixes the clock, saves a sample with
 * `savedImage`, and passes the bytes, often edited through `TestImage`, to `loadChanges`, which
 * also verifies that a refused load leaves the record set alone. The clock decides the scrambler's
 * seed, so tests that compare bytes or seeds must hold a `FixedSecond` while they save. The last
 * tests move from memory to real files on disk.
 */
#include "ProjectFixtures.h"

#include "projectfile/FileCoding.h"
#include "yr_core/FileArchive.h"

#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>

namespace {
constexpr int64_t kSecond = 946684800;  // 2000-01-01 00:00:00 UTC

// The range is half open: `from` is included and `to` is not.
uint32_t crcOf(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    return calcCrc32(bytes.data() + from, to - from);
}

// Loads `bytes` into a record set that holds the sample with another name; a refused file
// must leave it exactly so.
bool loadChanges(const std::vector<uint8_t>& bytes, bool asTemplate = false)
{
    MemoryArchive archive(bytes);
    if (asTemplate) {
        File_Template set = sampleTemplate();
        const File_Template before = set;
        const bool loaded = set.load(archive);
        EXPECT_TRUE(loaded || set == before) << "a refused file changed the record set";
        return loaded;
    }
    File_Project set = sampleProject();
    // The images under test mostly hold the sample itself, so a half-finished load of one into an
    // unchanged sample could go unnoticed. The other name makes any copied project record visible.
    set.project.name = "before";
    const File_Project before = set;
    const bool loaded = set.load(archive);
    EXPECT_TRUE(loaded || set == before) << "a refused file changed the record set";
    return loaded;
}

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    // A file that can't be opened gives an empty vector, which then fails the comparison in the
    // caller.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}

TEST(ProjectFile, SavedProjectReloadsWithEveryFieldEqual)
{
    FixedSecond second(kSecond);
    File_Project saved = sampleProject();
    MemoryArchive archive;
    // Saving also fills in the header of `saved`, such as its seed and total length, which is why
    // the set can't be const.
    ASSERT_TRUE(saved.save(archive));

    archive.Seek(0);
    File_Project loaded;
    ASSERT_TRUE(loaded.load(archive));
    EXPECT_EQ(loaded, saved);
    // The load must end exactly at the image's last byte, or a second image behind it could not be
    // read.
    EXPECT_EQ(archive.GetPosition(), archive.GetLength());
}

TEST(ProjectFile, HeaderLayout)
{
    FixedSecond second(kSecond);
    File_Project project = sampleProject();
    File_Template settings = sampleTemplate();
    const std::vector<uint8_t> p = savedImage(project);
    const std::vector<uint8_t> t = savedImage(settings);
    ASSERT_FALSE(p.empty());
    ASSERT_FALSE(t.empty());
    const TestImage image(p);

    // The title is 22 characters and its NUL, so T is 22 and the fields follow at T+1 (title CRC,
    // 23), T+5 (body CRC, 27), T+9 (total length, 31) and T+13 (seed, 35). The length 23 takes in
    // the literal's own NUL.
    EXPECT_EQ(std::string(p.begin(), p.begin() + 23), std::string("Quarzel Project File\n\x1A", 23));
    EXPECT_EQ(image.u32(23), crcOf(p, 0, 23));
    // The body CRC starts at the seed, not at the records, and is taken over the scrambled bytes
    // as they stand in the file.
    EXPECT_EQ(image.u32(27), crcOf(p, 35, p.size()));
    EXPECT_EQ(image.u32(31), p.size());
    EXPECT_EQ(static_cast<int32_t>(image.u32(35)), project.header.seed);
    EXPECT_EQ(image.u32(39), 1u);
    EXPECT_EQ(image.u32(43), 3u);
    EXPECT_EQ(image.bodyOffset(), 47u);
    EXPECT_EQ(project.header.totalLength, p.size());
    EXPECT_EQ(project.header.size(), 35u);

    // This title is one character longer, so each offset moves up by one: the body starts at 48
    // and the field that held 1 at offset 39 holds 2 at offset 40.
    const TestImage templateImage(t);
    EXPECT_EQ(std::string(t.begin(), t.begin() + 24), std::string("Quarzel Template File\n\x1A", 24));
    EXPECT_EQ(templateImage.bodyOffset(), 48u);
    EXPECT_EQ(templateImage.u32(40), 2u);
    EXPECT_EQ(templateImage.u32(28), crcOf(t, 36, t.size()));

    // The records follow the header in the clear once unscrambled.
    TestImage opened(p);
    opened.open();
    EXPECT_EQ(opened.u32(47), Struct_Project::kCurrentVersion);
    EXPECT_EQ(opened.u32(opened.templateRecord()), Struct_Template::kCurrentVersion);
    EXPECT_EQ(opened.u32(opened.resultsRecord()), Struct_Results::kCurrentVersion);
    EXPECT_EQ(opened.u32(opened.systemInfoRecord()), Struct_SystemInfo::kCurrentVersion);
    // A record's length leaves out its own version and length fields, hence the 8. The last record
    // must end where the file does.
    EXPECT_EQ(opened.systemInfoRecord() + 8 + opened.u32(opened.systemInfoRecord() + 4), p.size());
}

TEST(ProjectFile, SavesInOneSecondAreIdenticalAndInAnotherSecondDiffer)
{
    FixedSecond second(kSecond);
    File_Project project = sampleProject();
    const std::vector<uint8_t> first = savedImage(project);
    const int32_t firstSeed = project.header.seed;
    // The set now carries the header of the first save, and that must not influence the second
    // one.
    EXPECT_EQ(savedImage(project), first);

    second.set(kSecond + 1);
    const std::vector<uint8_t> later = savedImage(project);
    // This has to stop the test on a mismatch, because the comparison below walks `later` without
    // an end of its own.
    ASSERT_EQ(later.size(), first.size());
    EXPECT_NE(project.header.seed, firstSeed);
    // Starting at 47 skips the header, where the seed and body CRC may differ anyway, and shows
    // that the records themselves are scrambled differently.
    EXPECT_FALSE(std::equal(first.begin() + 47, first.end(), later.begin() + 47));
}

TEST(ProjectFile, AnyChangedByteIsRefused)
{
    FixedSecond second(kSecond);
    File_Project project = sampleProject();
    const std::vector<uint8_t> image = savedImage(project);
    // Proves that the image is accepted before any change, so that the refusals below come from
    // the changed byte.
    ASSERT_TRUE(loadChanges(image));
    for (size_t i = 0; i < image.size(); ++i) {
        std::vector<uint8_t> changed = image;
        // Flipping one bit always gives a different byte. The loop covers the whole file: the
        // title, both CRCs, the total length, and everything from the seed on that the body CRC
        // protects.
        changed[i] ^= 0x10;
        ASSERT_FALSE(loadChanges(changed)) << "byte " << i;
    }
}

TEST(ProjectFile, TitleIsRecognisedByItsCrcNotItsText)
{
    FixedSecond second(kSecond);
    File_Project project = sampleProject();
    TestImage image(savedImage(project));
    // This title has 16 characters, so the body moves from offset 47 to 41. The reader must
    // therefore locate its fields from the NUL and not at fixed places.
    image.open().retitle("Some Other Title").seal();
    EXPECT_TRUE(loadChanges(image.bytes));
}

TEST(ProjectFile, EachKindIsReadOnlyByItsOwnLoad)
{
    FixedSecond second(kSecond);
    File_Project project = sampleProject();
    File_Template settings = sampleTemplate();
    const std::vector<uint8_t> p = savedImage(project);
    const std::vector<uint8_t> t = savedImage(settings);
    EXPECT_TRUE(loadChanges(t, true));
    EXPECT_FALSE(loadChanges(t));
    EXPECT_FALSE(loadChanges(p, true));

    MemoryArchive archive(t);
    File_Template loaded;
    ASSERT_TRUE(loaded.load(archive));
    EXPECT_EQ(loaded, settings);
}

TEST(ProjectFile, ImagesBackToBackAreReadByAsManyLoads)
{
    MemoryArchive archive;
    File_Project project = sampleProject();
    // The names differ in length, so the third image is two bytes longer than the others and each
    // load has to advance by the total length of its own image.
    for (const char* name : {"one", "two", "three"}) {
        project.project.name = name;
        ASSERT_TRUE(project.save(archive));
    }
    archive.Seek(0);
    for (const char* name : {"one", "two", "three"}) {
        File_Project loaded;
        ASSERT_TRUE(loaded.load(archive));
        EXPECT_EQ(loaded.project.name, name);
    }
    File_Project beyond;
    // At the end of the archive a load answers false, which lets a caller read images in a loop
    // until none is left.
    EXPECT_FALSE(beyond.load(archive));
}

TEST(ProjectFile, MalformedFilesWithConsistentCrcsAreRefused)
{
    FixedSecond second(kSecond);
    File_Project sample = sampleProject();
    const std::vector<uint8_t> valid = savedImage(sample);
    File_Project longName = sampleProject();
    // The name is the first field of the first record, so its text starts 8 bytes into that record
    // and its NUL sits 1024 bytes further on.
    longName.project.name = std::string(1024, 'n');
    const std::vector<uint8_t> withLongName = savedImage(longName);

    using Edit = std::function<void(TestImage&)>;
    // Order matters in the edits. `seal` rewrites the total length, so the cases with a wrong
    // length seal first and change it afterwards; neither CRC covers that field. Record edits come
    // before the seal, so the body CRC matches them and the load gets as far as the record
    // readers.
    const struct {
        const char* what;
        const std::vector<uint8_t>& image;
        // Offsets count from a record's version field: 8 bytes of version and length, then its
        // fields. `selectedCount` follows 17 four-byte values, at 8 + 68 = 76. The counts 65 and
        // 17 are each one above the limit. A title of 110 characters has its NUL inside the first
        // 128 bytes, but its header would end at 110 + 25 = 135.
        Edit edit;
    } cases[] = {
        {"empty archive", valid, [](TestImage& i) { i.bytes.clear(); }},
        {"cut short inside the header window", valid, [](TestImage& i) { i.bytes.resize(100); }},
        {"cut short behind the window", valid, [](TestImage& i) { i.bytes.resize(i.bytes.size() - 1); }},
        {"total length 40", valid, [](TestImage& i) { i.seal().setU32(31, 40); }},
        {"total length beyond the file", valid,
         [](TestImage& i) { i.seal().setU32(31, static_cast<uint32_t>(i.bytes.size() + 1)); }},
        {"total length 4 GB", valid, [](TestImage& i) { i.seal().setU32(31, 0xFFFFFFFF); }},
        {"format version 2", valid, [](TestImage& i) { i.setU32(43, 2); i.seal(); }},
        {"title without NUL in the first 128 bytes", valid,
         [](TestImage& i) { i.retitle(std::string(130, 'Q')).seal(); }},
        {"header ending beyond the first window", valid,
         [](TestImage& i) { i.retitle(std::string(110, 'Q')).seal(); }},
        {"selectedCount 65", valid,
         [](TestImage& i) { i.setU32(i.templateRecord() + 8 + 17 * 4, 65); i.seal(); }},
        {"pictureCount1 17", valid,
         [](TestImage& i) { i.setU32(i.resultsRecord() + 8 + 4 + 29 * 4, 17); i.seal(); }},
        {"record length smaller than its fields", valid,
         [](TestImage& i) { i.setU32(i.projectRecord() + 4, 3); i.seal(); }},
        {"record length beyond the image", valid,
         [](TestImage& i) { i.setU32(i.systemInfoRecord() + 4, 0x7FFFFFFF); i.seal(); }},
        {"text without NUL before the end of the image", withLongName,
         [](TestImage& i) { i.bytes.resize(i.projectRecord() + 8 + 200); i.seal(); }},
        {"text of more than 1024 bytes", withLongName,
         [](TestImage& i) { i.bytes[i.projectRecord() + 8 + 1024] = 'x'; i.seal(); }},
    };
    for (const auto& c : cases) {
        TestImage image(c.image);
        image.open();
        c.edit(image);
        EXPECT_FALSE(loadChanges(image.bytes)) << c.what;
    }

    // The editor itself changes nothing that matters: an opened and sealed image still loads.
    TestImage untouched(valid);
    untouched.open().seal();
    EXPECT_TRUE(loadChanges(untouched.bytes));
}

TEST(ProjectFile, LongTextsAreCutSoTheFileLoadsAgain)
{
    File_Project project = sampleProject();
    // Written whole, this text would have its NUL far beyond the 1024 bytes the reader allows, and
    // the program would refuse its own file.
    project.project.comments = std::string(5000, 'c');
    MemoryArchive archive;
    ASSERT_TRUE(project.save(archive));
    archive.Seek(0);
    File_Project loaded;
    ASSERT_TRUE(loaded.load(archive));
    EXPECT_EQ(loaded.project.comments, std::string(1024, 'c'));
    EXPECT_EQ(project.project.comments.size(), 5000u) << "the record keeps its text";
}

TEST(ProjectFile, SaveRefusesWhatCouldNotBeReadBackAndWritesNothing)
{
    File_Project tooLarge = sampleProject();
    Struct_Results& r = tooLarge.results;
    r.pictureCount1 = r.pictureCount2 = 16;
    for (Struct_Results::PictureNames* names : {&r.pictures1, &r.thumbnails1, &r.pictures2, &r.thumbnails2})
        names->fill(std::string(1024, 'p'));  // 64 texts of 1025 bytes: beyond 65536

    // The reader refuses a count of 65, so the writer has to refuse it as well.
    File_Project tooManyTests = sampleProject();
    tooManyTests.templateFile.settings.selectedCount = 65;
    File_Template templateWithTooMany = sampleTemplate();
    templateWithTooMany.settings.selectedCount = 65;

    for (File_Project* project : {&tooLarge, &tooManyTests}) {
        MemoryArchive archive;
        EXPECT_FALSE(project->save(archive));
        // A refused save must leave the archive empty, not holding the beginning of a file.
        EXPECT_EQ(archive.GetLength(), 0u);
    }
    MemoryArchive archive;
    EXPECT_FALSE(templateWithTooMany.save(archive));
    EXPECT_EQ(archive.GetLength(), 0u);

    // Two pairs fewer fit.
    r.pictureCount2 = 14;
    // Only counted names are written, so the two pictures and two thumbnails dropped here leave 60
    // texts. They take 60 * 1025 = 61500 bytes, and 4036 remain for all other fields.
    EXPECT_TRUE(loadChanges(savedImage(tooLarge)));
}

TEST(ProjectFile, FailedWriteIsReportedAsFalse)
{
    // Raises on the first write. `save` has to turn that exception into its false result; if it
    // escaped, the test would fail.
    class FullDisk final : public Archive {
    public:
        size_t Read(void*, size_t) override { return 0; }
        void Write(const void*, size_t) override
        {
            R_raise<R_FileException>("No space left on device");
        }
        uint64_t GetLength() const override { return 0; }
        uint64_t GetPosition() const override { return 0; }
        void Seek(uint64_t) override {}
    } disk;
    File_Project project = sampleProject();
    File_Template settings = sampleTemplate();
    EXPECT_FALSE(project.save(disk));
    EXPECT_FALSE(settings.save(disk));
}

TEST(ProjectFile, FileArchiveReplacesTheFileOnlyOnCommit)
{
    // The process id keeps test runs that happen at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qz_projectfile_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "run.qzp").string();

    File_Project project = sampleProject();
    {
        // The inner scope closes the archive before the file is read back.
        FileArchive archive(path, FileArchive::Mode::Store);
        ASSERT_TRUE(project.save(archive));
        archive.commit();
    }
    const std::vector<uint8_t> committed = readFile(path);
    {
        project.project.name = "abandoned";
        FileArchive archive(path, FileArchive::Mode::Store);
        // The save itself succeeds, but the archive is destroyed without a commit, so the earlier
        // file has to stay as it was.
        ASSERT_TRUE(project.save(archive));
    }
    EXPECT_EQ(readFile(path), committed);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1)
        << "no file left behind";

    FileArchive in(path, FileArchive::Mode::Load);
    File_Project loaded;
    ASSERT_TRUE(loaded.load(in));
    EXPECT_EQ(loaded.project.name, sampleProject().project.name);

    std::filesystem::remove_all(folder);
    // Exceptions are thrown as pointers here, so the expected type is one too. With the folder
    // removed, storing fails in the constructor just as loading does.
    EXPECT_THROW(FileArchive((folder / "missing.qzp").string(), FileArchive::Mode::Load), R_Exception*);
    EXPECT_THROW(FileArchive((folder / "missing.qzp").string(), FileArchive::Mode::Store), R_Exception*);
}

// The seed files of the fuzz target double as the frozen format: a change to the scrambler,
// the CRC or a record's layout shows here. QZ_WRITE_PROJECTFILE_SEEDS=1 rewrites them.
TEST(SampleFiles, CommittedFilesAreWhatTheWriterWrites)
{
    // The seed is part of the files, so without this second the bytes would differ on each run.
    FixedSecond second(kSecond);
    File_Project project = sampleProject();
    File_Template settings = sampleTemplate();
    const std::filesystem::path seeds = std::filesystem::path(QZ_TEST_SOURCE_DIR) / "seeds";
    const std::pair<std::filesystem::path, std::vector<uint8_t>> files[] = {
        {seeds / "project.qzp", savedImage(project)},
        {seeds / "template.qzt", savedImage(settings)},
    };
    for (const auto& [path, bytes] : files) {
        // Even after rewriting, the file is read back and compared, so a failed write still shows.
        // The temporary stream is closed at the end of its statement, before that read.
        if (std::getenv("QZ_WRITE_PROJECTFILE_SEEDS")) {
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        EXPECT_EQ(readFile(path), bytes) << path;
    }

    MemoryArchive archive(readFile(seeds / "project.qzp"));
    File_Project loaded;
    ASSERT_TRUE(loaded.load(archive));
    EXPECT_EQ(loaded, project);
}
