// Every save of the runtime replaces its file whole: R_File::save, the file archive and the
// replace-file helper under both. A save that fails at any point leaves the old file byte for
// byte and no temporary file; a successful one keeps the old file's mode.

#include "yr_core/FileArchive.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"
#include "yr_core/R_ReplaceFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing target fails the comparison
// with the old bytes instead of stopping the test.
std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates whatever was there. The temporary stream closes before the function returns, so the
// bytes are on file for the next step.
void write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Directory order is unspecified, so the names are sorted to compare against a fixed list. Names
// with a leading dot are included, so a hidden temporary file would show up too.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A disk that fills up after `bytes` bytes of any file: writes beyond fail with EFBIG instead
// of ending the process.
class DiskFullAfter {
public:
    // The signal is ignored before the limit drops, because the default action of SIGXFSZ ends the
    // process. The previous handler is kept for the destructor.
    explicit DiskFullAfter(rlim_t bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &m_limit);
        rlimit limit = m_limit;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFullAfter()
    {
        // Undone in reverse order: the limit goes back first, so no write can meet the low limit
        // with the default signal action in place.
        setrlimit(RLIMIT_FSIZE, &m_limit);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would restore the limit and the handler a second time, possibly in the middle of
    // another object's scope.
    DiskFullAfter(const DiskFullAfter&) = delete;
    DiskFullAfter& operator=(const DiskFullAfter&) = delete;

private:
    rlimit m_limit{};
    void (*m_handler)(int);
};

// One way of saving, put behind a common signature so that the same tests run on each. save
// answers true only when the whole save reported success, and turns other forms of failure into
// false.
struct Saver {
    const char* name;
    std::function<bool(const std::string& path, const std::string& bytes)> save;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in its output in place of
// the raw bytes of the struct.
void PrintTo(const Saver& saver, std::ostream* out)
{
    *out << saver.name;
}

const Saver kSavers[] = {
    {"R_File::save", [](const std::string& path, const std::string& bytes) {
         return File->save(path.c_str(), bytes.data(), bytes.size()) != 0;
     }},
    {"FileArchive", [](const std::string& path, const std::string& bytes) {
         // The archive reports failure by throwing a pointer, which is mapped to false here.
         // commit stands inside the try block as well, since the rename can fail after all writes
         // went through.
         try {
             FileArchive archive(path, FileArchive::Mode::Store);
             archive.Write(bytes.data(), bytes.size());
             archive.commit();
             return true;
         } catch (R_Exception*) {
             return false;
         }
     }},
    {"R_ReplaceFile", [](const std::string& path, const std::string& bytes) {
         R_ReplaceFile file(path);
         // The short circuit skips commit after a failed write, so a partly written replacement
         // does not take the old file's place.
         return file.write(bytes.data(), bytes.size()) && file.commit();
     }},
};

// Gives each test its own folder with one existing file in it, so a listing of the folder shows
// any leftover at once.
class ReplaceFileTest : public testing::TestWithParam<Saver> {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qz-replace-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        m_target = m_folder / "run.qzp";
        write(m_target, m_old);
        // An unusual mode on purpose: a file newly made with the common 0644 or 0600 would differ
        // from it, so keeping 0604 proves that the mode was carried over.
        ASSERT_EQ(chmod(m_target.c_str(), 0604), 0);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    bool save(const std::string& bytes) { return GetParam().save(m_target.string(), bytes); }

    void expectOldFileAlone()
    {
        EXPECT_EQ(read(m_target), m_old);
        EXPECT_EQ(namesIn(m_folder), std::vector<std::string>{"run.qzp"}) << "no temporary file left";
    }

    fs::path m_folder;
    fs::path m_target;
    const std::string m_old = "the project as it was saved before";
};

}  // namespace

TEST_P(ReplaceFileTest, ASaveReplacesTheBytesAndKeepsTheMode)
{
    ASSERT_TRUE(save("new contents"));
    EXPECT_EQ(read(m_target), "new contents");
    EXPECT_EQ(fs::status(m_target).permissions() & fs::perms::all, fs::perms(0604));
    EXPECT_EQ(namesIn(m_folder), std::vector<std::string>{"run.qzp"});
}

TEST_P(ReplaceFileTest, ASaveThatFillsTheDiskLeavesTheOldFileAndNoTemporary)
{
    const std::string large(256 * 1024, 'x');
    bool saved = true;
    {
        // The save needs 256 KiB and the limit is 64 KiB, so it fails part way. The inner scope
        // lifts the limit before the checks, because it applies to every file the process writes.
        DiskFullAfter full(64 * 1024);
        saved = save(large);
    }
    EXPECT_FALSE(saved);
    expectOldFileAlone();
}

TEST_P(ReplaceFileTest, ASaveThatCannotRenameLeavesNoTemporary)
{
    // A folder where the file should go: everything is written, and only the rename fails.
    fs::remove(m_target);
    fs::create_directory(m_target);
    // The file inside lets the last check prove that the folder was neither emptied nor replaced.
    write(m_target / "inside", m_old);
    EXPECT_FALSE(save("new contents"));
    EXPECT_EQ(namesIn(m_folder), std::vector<std::string>{"run.qzp"});
    EXPECT_EQ(read(m_target / "inside"), m_old);
}

TEST_P(ReplaceFileTest, ASaveThroughALinkReplacesTheFileItLeadsTo)
{
    const fs::path link = m_folder / "link.qzp";
    fs::create_symlink(m_target, link);
    ASSERT_TRUE(GetParam().save(link.string(), "new contents"));
    // Renaming onto the path as given would put a regular file where the link was and leave the
    // old target unchanged. The link has to be resolved first.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(m_target), "new contents");
    EXPECT_EQ(fs::status(m_target).permissions() & fs::perms::all, fs::perms(0604));
}

INSTANTIATE_TEST_SUITE_P(EverySave, ReplaceFileTest, testing::ValuesIn(kSavers),
                         [](const testing::TestParamInfo<Saver>& info) {
                             // Test names may hold only letters, digits and underscores, and
                             // GoogleTest advises against underscores. "R_File::save" becomes
                             // "RFilesave".
                             std::string name = info.param.name;
                             name.erase(std::remove(name.begin(), name.end(), ':'), name.end());
                             name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                             return name;
                         });

TEST(ReplaceFile, AnUncommittedReplacementTouchesNothing)
{
    char pattern[] = "/tmp/qz-replace-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    write(folder / "keep.bin", "old");
    {
        R_ReplaceFile file((folder / "keep.bin").string());
        ASSERT_FALSE(file.failed());
        ASSERT_TRUE(file.write("new", 3));
        // The second entry is the temporary file. It lies in the target's own folder, which keeps
        // the final rename within one file system.
        EXPECT_EQ(namesIn(folder).size(), 2u);
    }
    // The object left its scope without commit, so its destructor removed the temporary file and
    // the old bytes stayed.
    EXPECT_EQ(read(folder / "keep.bin"), "old");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"keep.bin"});

    // The constructor does not throw when the folder is missing. It records the failure and its
    // system error text, and write and commit then answer false.
    R_ReplaceFile nowhere((folder / "missing" / "x.bin").string());
    EXPECT_TRUE(nowhere.failed());
    EXPECT_EQ(nowhere.reason(), "No such file or directory");
    EXPECT_FALSE(nowhere.write("x", 1));
    EXPECT_FALSE(nowhere.commit());
    fs::remove_all(folder);
}
