// The results database file and Tallyview's file class.
#include "TallyviewFixtures.h"

#include "tv_data/CArchive.h"
#include "tv_data/File_Database.h"

#include "projectfile/FileCoding.h"
#include "yr_core/MemoryArchive.h"
#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {
// The tests build database files in memory, change single fields at known offsets and load the
// result through a MemoryArchive, so each layout rule and each refusal can be checked without a
// disk. The offsets all count from the end of the title, and these helpers read and write the
// 32-bit fields there. Saved databases are loaded again to show that writer and reader agree.
// CArchive is tested on real files instead, as its replacing, permissions and failures to open
// only show there.
uint32_t u32(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Copying the bytes avoids an aligned access, which an arbitrary offset into the vector does not
// guarantee.
void setU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

bool loads(const std::vector<uint8_t>& bytes, File_Database& database)
{
    MemoryArchive archive(bytes);
    return database.load(archive);
}

// The text has 21 characters, and the line break, the 0x1A and the NUL bring it to 24.
constexpr size_t kTitle = 24;  // "Quarzel Database File\n\x1A" and its NUL
}

TEST(DatabaseFile, LayoutOfAnEmptyDatabase)
{
    const std::vector<uint8_t> bytes = databaseBytes("Results", {});
    // Behind the title come seven 32-bit fields (28 bytes), \"Results\" with its NUL (8) and the
    // project count (4), 64 bytes in all.
    ASSERT_EQ(bytes.size(), kTitle + 28 + 8 + 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "Quarzel Database File\n\x1A");
    // The title's CRC includes the closing NUL and is stored directly behind it.
    EXPECT_EQ(u32(bytes, kTitle), calcCrc32(bytes.data(), kTitle));
    EXPECT_EQ(u32(bytes, kTitle + 4), 0u);   // body CRC
    EXPECT_EQ(u32(bytes, kTitle + 8), 0u);   // total length
    EXPECT_EQ(u32(bytes, kTitle + 12), 0u);  // seed
    EXPECT_EQ(u32(bytes, kTitle + 16), 1u);  // kind
    EXPECT_EQ(u32(bytes, kTitle + 20), 3u);  // format version
    EXPECT_EQ(u32(bytes, kTitle + 24), 2u);  // record version
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + kTitle + 28)), "Results");
    EXPECT_EQ(u32(bytes, kTitle + 36), 0u);

    File_Database database;
    ASSERT_TRUE(loads(bytes, database));
    EXPECT_EQ(database.record.name, "Results");
    EXPECT_TRUE(database.projects.empty());
}

TEST(DatabaseFile, ProjectsRoundTripAndHeaderValuesAreCopiedBack)
{
    std::vector<uint8_t> bytes = databaseBytes("Results", {{"One"}, {"Two", 200, 1, true}});
    // A file from elsewhere may carry a body CRC and a length; they are written back as read.
    setU32(bytes, kTitle + 4, 0x1234);
    setU32(bytes, kTitle + 8, 0x5678);
    setU32(bytes, kTitle, calcCrc32(bytes.data(), kTitle));
    File_Database database;
    ASSERT_TRUE(loads(bytes, database));
    ASSERT_EQ(database.projects.size(), 2u);
    EXPECT_EQ(database.projects[1]->project.name, "Two");
    EXPECT_EQ(database.projects[1]->project.flags & 1u, 1u);

    // The database keeps ownership of the projects; save gets plain pointers, so database must
    // outlive the call.
    std::vector<File_Project*> images = {database.projects[0].get(), database.projects[1].get()};
    MemoryArchive out;
    ASSERT_TRUE(database.save(out, images));
    EXPECT_EQ(u32(out.bytes(), kTitle + 4), 0x1234u);
    EXPECT_EQ(u32(out.bytes(), kTitle + 8), 0x5678u);
    File_Database again;
    ASSERT_TRUE(loads(out.bytes(), again));
    EXPECT_EQ(*again.projects[0], *database.projects[0]);
}

TEST(DatabaseFile, DamagedFilesAreRefusedAndNothingIsTakenOver)
{
    const std::vector<uint8_t> good = databaseBytes("Results", {{"One"}, {"Two"}});
    // The 8 is the length of \"Results\" with its NUL, so this offset, 60, holds only for that
    // name.
    const size_t countOffset = kTitle + 28 + 8;

    std::vector<uint8_t> badTitleCrc = good;
    badTitleCrc[kTitle] ^= 1;
    std::vector<uint8_t> badVersion = good;
    setU32(badVersion, kTitle + 20, 4);
    std::vector<uint8_t> hugeCount = good;
    setU32(hugeCount, countOffset, 0xFFFFFFFF);
    std::vector<uint8_t> oneMore = good;
    // The file holds two projects, so the reader runs out of data while looking for the third.
    setU32(oneMore, countOffset, 3);
    std::vector<uint8_t> damagedImage = good;
    // Ten bytes before the end lies inside the last project, so the damage is met only after the
    // first project has been read.
    damagedImage[good.size() - 10] ^= 0x40;
    // Twenty bytes end inside the 24-byte title.
    std::vector<uint8_t> shortFile(good.begin(), good.begin() + 20);
    // A name without NUL within 1024 bytes.
    std::vector<uint8_t> longName(good.begin(), good.begin() + kTitle + 28);
    longName.insert(longName.end(), 2000, 'n');
    // A project file is no database: its record lies in scrambled bytes.
    std::vector<uint8_t> project = projectBytes({"One"});

    for (const std::vector<uint8_t>* bytes : {&badTitleCrc, &badVersion, &hugeCount, &oneMore, &damagedImage, &shortFile, &longName,
                              &project}) {
        File_Database database;
        // The name serves as a marker. Some of these files fail late, so load has to finish
        // reading before it changes the record or the project list.
        database.record.name = "kept";
        EXPECT_FALSE(loads(*bytes, database));
        EXPECT_EQ(database.record.name, "kept");
        EXPECT_TRUE(database.projects.empty());
    }
}

TEST(DatabaseFile, LongNamesAreWrittenSoThatTheyReadBack)
{
    File_Database database;
    database.record.name = std::string(5000, 'n');
    MemoryArchive out;
    ASSERT_TRUE(database.save(out, {}));
    File_Database again;
    ASSERT_TRUE(loads(out.bytes(), again));
    // The writer cuts the 5000 characters to 1024, the most the reader takes; a longer name would
    // make the file unreadable.
    EXPECT_EQ(again.record.name.size(), 1024u);
}

TEST(CArchive, CreateReplacesOnlyOnCommitAndAppendAddsBehind)
{
    TempFolder folder;
    const std::string path = folder / "file.bin";
    writeText(path, "old");
    // An unusual mode is set so that the check after the commit can tell whether the replacement
    // kept the old file's permissions.
    chmod(path.c_str(), 0640);
    {
        // The inner blocks matter: each archive must be destroyed before the file is looked at.
        CArchive archive(path, CArchive::modeCreate);
        archive.Write("new", 3);
        // Dropped without Commit: the old file stays.
    }
    EXPECT_EQ(readBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    {
        CArchive archive(path, CArchive::modeCreate);
        archive.Write("newer", 5);
        archive.Commit();
    }
    EXPECT_EQ(readBytes(path).size(), 5u);
    struct stat status {};
    stat(path.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    {
        // In this mode the file is changed in place and no Commit is needed, unlike modeCreate.
        CArchive archive(path, CArchive::modeReadWrite);
        EXPECT_EQ(archive.GetLength(), 5u);
        archive.SeekToEnd();
        archive.Write("+", 1);
        EXPECT_EQ(archive.GetLength(), 5u);  // taken at open
    }
    EXPECT_EQ(readBytes(path).size(), 6u);
    CArchive reading(path, CArchive::modeRead);
    char buffer[16] = {};
    // Asking for 16 bytes where 6 are left gives a short count and no exception. The zeroed buffer
    // supplies the NUL for the comparison below.
    EXPECT_EQ(reading.Read(buffer, sizeof buffer), 6u);
    EXPECT_STREQ(buffer, "newer+");

    // The exception is thrown as a pointer, so a handler has to name R_Exception* to catch it.
    EXPECT_THROW(CArchive(folder / "missing.bin", CArchive::modeRead), R_Exception*);
    EXPECT_THROW(CArchive(folder / "missing.bin", CArchive::modeReadWrite), R_Exception*);
    EXPECT_THROW(CArchive(folder / "no/such/folder.bin", CArchive::modeCreate), R_Exception*);
    EXPECT_THROW(CArchive(folder.path(), CArchive::modeRead), R_Exception*);
}

TEST(DatabaseFile, FuzzSeedsAreCurrent)
{
    // QZ_WRITE_TALLYVIEW_SEEDS=1 rewrites the seed after an intended format change.
    const std::string seed = std::string(QZ_TEST_SOURCE_DIR) + "/seeds/database/two.qzb";
    // One picture lies below quality and one path leads out of the folder, so the fuzzer starts
    // from both forms.
    WantedProject pictured{"Pictured", 200, 1, true};
    pictured.pictures = {"quality\\IQ01I_A.bmp", "..\\outside.bmp"};
    const std::vector<uint8_t> bytes = databaseBytes("Seed", {{"One"}, pictured});
    // The rewrite comes before the load, so the same run also checks the new seed.
    if (std::getenv("QZ_WRITE_TALLYVIEW_SEEDS"))
        writeBytes(seed, bytes);
    File_Database database;
    EXPECT_TRUE(loads(readBytes(seed), database));
    EXPECT_EQ(database.projects.size(), 2u);
}
