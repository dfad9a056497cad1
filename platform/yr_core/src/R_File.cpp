/*
 * Finds, reads and writes files by name, with an archive standing behind the disk. A name is made
 * absolute against the working folder and resolved on disk, and the archive is asked when no
 * regular file answers there. Reading, size, time and searching cover both places, while save,
 * append and del touch the disk alone. Reads raise an exception on failure, whereas writes log it
 * and return 0. All methods share one State, which opens the archive on first need and remembers
 * disk answers while a LookupScope is open.
 */
#include "yr_core/R_File.h"

#include "R_Descriptor.h"
#include "R_FileArchive.h"
#include "R_FilePath.h"
#include "yr_core/R_Crc32.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_Memory.h"
#include "yr_core/R_ReplaceFile.h"
#include "yr_core/R_System.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {
constexpr const char* kArchiveName = "quarzel.qza";
// tmpName tries the numbers 0 to 999999 and then gives up.
constexpr unsigned kMaxTemporaryNumber = 1000000;

// Messages print names with %s, which must not be given a null pointer.
const char* shown(const char* name)
{
    return name ? name : "(none)";
}

bool isFile(const std::string& path)
{
    // stat follows links, so a link to a regular file counts as a file, and a path that cannot be
    // examined counts as none.
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string physical(const std::string& path)
{
    char resolved[PATH_MAX];
    // realpath needs the path to exist. One that does not is returned as it came, so callers may
    // pass a path whose last part is still missing.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string programFolder()
{
    char path[PATH_MAX];
    // readlink does not terminate the text, so the string is built from the returned length. An
    // empty result means the folder is unknown, and archive() then skips it.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    return R_FilePath::folderOf(std::string(path, static_cast<size_t>(length)));
}

// Creates the folders of `rest` below an existing folder; gives the created path.
bool createFolders(std::string folder, const std::string& rest, mode_t mode, std::string* created)
{
    for (const std::string& part : R_FilePath::components("/" + rest)) {
        folder = R_FilePath::join(folder, part);
        // A folder that is already there, perhaps made by another process in the meantime, is as
        // good as a new one. A file of that name is a failure. Folders made before a failure stay.
        if (mkdir(folder.c_str(), mode) != 0 && !(errno == EEXIST && isFolder(folder)))
            return false;
    }
    *created = folder;
    return true;
}

// A temporary-name pattern must hold exactly one integer conversion and nothing else that
// printf would read an argument for.
bool validPattern(const char* pattern)
{
    int conversions = 0;
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%')
            continue;
        // A doubled percent sign prints itself and takes no argument, so it is not counted.
        if (*++p == '%')
            continue;
        // The test of *p comes first because strchr also finds the terminating zero, which would
        // carry the loop past the end of the pattern.
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        // "%04d" passes: the flag 0, the width 4, then d. "%s", "%.3d", "%ld" and "%*d" are
        // refused, as is a pattern that ends after its percent sign.
        if (!*p || !std::strchr("diu", *p))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

// A private folder must be ours alone: a folder of that name made by someone else, or a link,
// is refused rather than written into.
bool makePrivateFolder(const std::string& folder, std::string* reason)
{
    // An existing name is no failure yet, as the checks below decide whether it can be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *reason = std::strerror(errno);
        return false;
    }
    struct stat info;
    // lstat looks at the name itself, so a link is refused even when it leads to a folder of this
    // user.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        *reason = "it is not a folder of this user";
        return false;
    }
    // The mask picks the rights of group and others: mode 0755 leaves 055, so the folder is
    // narrowed to 0700, while 0700 leaves 0 and is kept.
    if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
        *reason = std::strerror(errno);
        return false;
    }
    return true;
}

// $XDG_RUNTIME_DIR belongs to the user alone; in the shared temporary folder a folder of our own,
// checked before use, takes its place.
std::string privateTemporaryFolder()
{
    std::vector<std::string> candidates;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        candidates.push_back(R_FilePath::join(R_FilePath::absolute(runtime, "/"), "quarzel"));
    const char* temporary = std::getenv("TMPDIR");
    // A relative TMPDIR is ignored, as it would change meaning with the working folder. For user
    // 1000 and no TMPDIR the candidate is /tmp/quarzel-1000.
    const std::string base = temporary && temporary[0] == '/' ? R_FilePath::absolute(temporary, "/") : "/tmp";
    candidates.push_back(R_FilePath::join(base, "quarzel-" + std::to_string(geteuid())));

    // Overwritten by each failed candidate, so at the end it belongs to the last one, which the
    // message names.
    std::string reason;
    for (const std::string& folder : candidates)
        if (makePrivateFolder(folder, &reason))
            return folder;
    R_raise<R_FileException>("Could not create the temporary folder %s: %s", candidates.back().c_str(),
                             reason.c_str());
}
}

struct R_File::State {
    // The last answer of currentFolder, used again when getcwd fails, for example because the
    // folder was deleted.
    std::string lastWorkingFolder = "/";
    std::string archiveTail;  // folders that exist only in the archive, below the working folder
    // The working folder as changeDirectory reached it, and as the system reports it: a data
    // folder that is a link beside the archive must keep its place below the archive's folder.
    std::string reachedFolder;
    std::string reachedPhysical;
    // When 0, lookups pass over the archive, but it stays open.
    int archiveHandling = 1;
    // Set once the automatic search has run, successful or not, and by openArchive and
    // closeArchive, so that the search runs at most once.
    bool archiveChosen = false;
    std::unique_ptr<R_FileArchive> archiveInUse;
    // The names of the current search. findNext returns pointers into these strings, so they last
    // until the next findFirst.
    std::vector<std::string> found;
    size_t nextFound = 0;
    // While lookup scopes are open: what the disk answered, and the working folder.
    int lookupScopes = 0;
    R_FilePath::DiskMemo diskMemo;
    std::string rememberedFolder;

    R_FilePath::Resolved resolveOnDisk(const std::string& absolutePath)
    {
        // Outside a scope no memo is passed, so changes on disk show at once.
        return R_FilePath::resolveOnDisk(absolutePath, lookupScopes ? &diskMemo : nullptr);
    }

    void forgetDisk()
    {
        diskMemo.forget();
        rememberedFolder.clear();
    }

    std::string currentFolder()
    {
        if (lookupScopes && !rememberedFolder.empty())
            return rememberedFolder;
        char folder[PATH_MAX];
        // If a link /home/u/data leads to /mnt/d, getcwd says /mnt/d after changeDirectory. That
        // equals reachedPhysical, so the path through the link is kept. A different answer means
        // the process was moved by other means, and the system's path is taken.
        if (getcwd(folder, sizeof folder))
            lastWorkingFolder = folder == reachedPhysical ? reachedFolder : std::string(folder);
        std::string current = R_FilePath::join(lastWorkingFolder, archiveTail);
        if (lookupScopes)
            rememberedFolder = current;
        return current;
    }

    std::string absolute(const char* name) { return R_FilePath::absolute(name ? name : "", currentFolder()); }

    R_FileArchive* archive()
    {
        if (!archiveChosen) {
            archiveChosen = true;
            // The program's folder comes before the working folder, and the first archive that
            // opens is used. One that fails to open is logged and the search goes on.
            for (const std::string& folder : {programFolder(), currentFolder()}) {
                if (folder.empty())
                    continue;
                const R_FilePath::Resolved candidate = resolveOnDisk(R_FilePath::join(folder, kArchiveName));
                if (!candidate.found() || !isFile(candidate.existing))
                    continue;
                try {
                    archiveInUse = std::make_unique<R_FileArchive>(physical(candidate.existing));
                    break;
                } catch (R_Exception* e) {
                    Sys->verbose("%s\n", e->getErrorMessage());
                }
            }
        }
        return archiveInUse.get();
    }

    // Where an absolute path lies in the archive: as written, or with its links resolved for an
    // archive that was reached through a link.
    bool inArchive(const R_FileArchive& active, const std::string& absolutePath, std::string* relative)
    {
        if (R_FilePath::inside(absolutePath, active.root(), relative))
            return true;
        // With the archive root at /opt/game and a link /home/u/game to it, /home/u/game/maps/a
        // has the existing part /home/u/game and the rest maps/a. Joined to the physical folder
        // this is /opt/game/maps/a, which lies inside the root as maps/a.
        const R_FilePath::Resolved onDisk = resolveOnDisk(absolutePath);
        return R_FilePath::inside(R_FilePath::join(physical(onDisk.existing), onDisk.rest), active.root(), relative);
    }

    const R_FileArchive::Entry* archived(const std::string& absolutePath)
    {
        // Turning archive handling off also keeps this call from searching for an archive.
        R_FileArchive* active = archiveHandling ? archive() : nullptr;
        std::string relative;
        if (!active || !inArchive(*active, absolutePath, &relative))
            return nullptr;
        return active->find(relative);
    }

    // Where a name lies: a file on disk (path set) or in the archive (entry set), or neither.
    struct Located {
        std::string path;
        const R_FileArchive::Entry* entry = nullptr;
    };
    Located locate(const char* name)
    {
        const std::string absolutePath = absolute(name);
        const R_FilePath::Resolved onDisk = resolveOnDisk(absolutePath);
        // A regular file on disk hides an archived one of the same name. A folder on disk does
        // not, so the archive is still asked, though a directory entry there counts as not found.
        if (onDisk.found() && isFile(onDisk.existing))
            return {onDisk.existing, nullptr};
        const R_FileArchive::Entry* entry = archived(absolutePath);
        return {{}, entry && !entry->directory ? entry : nullptr};
    }

    // Reads a located file whole: `destination(size)` gives a buffer for its size.
    template <class Destination>
    size_t read(const char* name, Destination destination)
    {
        const Located file = locate(name);
        // The destination is called once, with the full size and before any byte is read, so it
        // can allocate a buffer or refuse by raising.
        if (file.entry) {
            void* buffer = destination(file.entry->size);
            archiveInUse->read(*file.entry, buffer);
            return file.entry->size;
        }
        if (file.path.empty())
            R_raise<R_FileException>("Could not find file %s", shown(name));
        R_Descriptor fd(open(file.path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info;
        // The size is taken from the open descriptor, so it describes the very file being read
        // even if the name is given to another one meanwhile.
        if (fd.get() < 0 || fstat(fd.get(), &info) != 0)
            R_raise<R_FileException>("Could not read file %s: %s", shown(name), std::strerror(errno));
        const auto size = static_cast<size_t>(info.st_size);
        auto* bytes = static_cast<unsigned char*>(destination(size));
        size_t total = 0;
        for (;;) {
            // One byte more than expected, so that a file that grew is noticed.
            unsigned char probe;
            // For a 10-byte file the first pass may fill all 10 bytes, and the next reads into the
            // probe. No byte there means the end was reached as expected, while one more makes
            // total 11 and ends the loop. The caller's buffer is never overrun.
            unsigned char* into = total < size ? bytes + total : &probe;
            const ssize_t got = ::read(fd.get(), into, total < size ? size - total : 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                R_raise<R_FileException>("Could not read file %s: %s", shown(name), std::strerror(errno));
            if (got == 0)
                break;
            total += static_cast<size_t>(got);
            if (total > size)
                break;
        }
        // Catches both directions: a file that shrank ends the loop with total below size, one
        // that grew with total above it.
        if (total != size)
            R_raise<R_FileException>("Could not read file %s: it changed while it was read", shown(name));
        return size;
    }

    // The disk path that save and append write, creating missing folders; empty on failure.
    std::string target(const char* name, std::string* reason)
    {
        // The archive is not consulted, so saving a name that exists just there creates a disk
        // file, which then hides the archived one.
        const R_FilePath::Resolved onDisk = resolveOnDisk(absolute(name));
        if (onDisk.found()) {
            // Writing through a link updates the file it points at and keeps the link.
            std::string path = physical(onDisk.existing);
            if (isFolder(path)) {
                *reason = "it is a folder";
                return {};
            }
            return path;
        }
        std::string folder = onDisk.existing;
        const std::string rest = onDisk.rest;
        // If /d/a exists and b/c.txt is the rest, the part before the last slash, b, is created as
        // /d/a/b and the result is /d/a/b/c.txt. A rest without a slash needs no new folder.
        const size_t slash = rest.rfind('/');
        if (slash != std::string::npos && !createFolders(onDisk.existing, rest.substr(0, slash), 0777, &folder)) {
            *reason = std::strerror(errno);
            return {};
        }
        return R_FilePath::join(folder, slash == std::string::npos ? rest : rest.substr(slash + 1));
    }

    // Always returns 0, the failure result of save and append, so that they can log and return in
    // one statement.
    int failedWrite(const char* what, const char* name, const std::string& reason)
    {
        Sys->verbose("R_File: could not %s %s: %s\n", what, shown(name), reason.c_str());
        return 0;
    }
};

R_File* const File = &R_File::instance();

R_File& R_File::instance()
{
    // Built on the first call, so static initialisers elsewhere can use instance() even before
    // File has been set.
    static R_File file;
    return file;
}

R_File::R_File() : m_state(new State) {}

R_File::~R_File()
{
    delete m_state;
}

R_File::Location R_File::where(const char* name)
{
    const State::Located file = m_state->locate(name);
    return file.entry ? InArchive : file.path.empty() ? Nowhere : InFolder;
}

bool R_File::isDirectory(const char* name)
{
    const std::string absolutePath = m_state->absolute(name);
    const R_FilePath::Resolved onDisk = m_state->resolveOnDisk(absolutePath);
    if (onDisk.found() && isFolder(onDisk.existing))
        return true;
    // A folder may exist in the archive alone, in which case changeDirectory can enter it too.
    const R_FileArchive::Entry* entry = m_state->archived(absolutePath);
    return entry && entry->directory;
}

size_t R_File::size(const char* name)
{
    const State::Located file = m_state->locate(name);
    if (file.entry)
        return file.entry->size;
    struct stat info;
    // The second test also covers a file that vanished after it was located.
    if (file.path.empty() || stat(file.path.c_str(), &info) != 0)
        R_raise<R_FileException>("Could not find file %s", shown(name));
    return static_cast<size_t>(info.st_size);
}

time_t R_File::timeStamp(const char* name)
{
    const State::Located file = m_state->locate(name);
    struct stat info;
    // An archived file is as old as the archive: every entry carries the generator's fixed
    // stamp, so a regenerated data set would otherwise look older than caches built from the
    // previous one.
    const std::string& path = file.entry ? m_state->archiveInUse->path() : file.path;
    // A missing file gives 0, which compares as older than any real file of today.
    return !path.empty() && stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
}

void* R_File::load(const char* name, size_t* size)
{
    void* buffer = nullptr;
    try {
        // The lambda stores the buffer outside the read, so the handler below can release it if
        // reading fails after the allocation. On success the caller owns it and gives it back
        // through free.
        const size_t loaded = m_state->read(name, [&buffer](size_t bytes) { return buffer = R_Memory::allocate(bytes); });
        if (size)
            *size = loaded;
        return buffer;
    } catch (...) {
        R_Memory::release(buffer);
        throw;
    }
}

size_t R_File::load(void* buffer, const char* name, size_t capacity)
{
    return m_state->read(name, [&](size_t bytes) {
        // Checked before reading starts, so a file that is too large leaves the buffer untouched:
        // 300 bytes for a capacity of 256 raise at once.
        if (bytes > capacity) {
            R_raise<R_FileException>("File %s (%zu bytes) does not fit its buffer of %zu bytes", shown(name), bytes,
                                     capacity);
        }
        return buffer;
    });
}

void R_File::free(void* buffer)
{
    R_Memory::release(buffer);
}

int R_File::save(const char* name, const void* data, size_t size)
{
    std::string reason;
    const std::string path = m_state->target(name, &reason);
    if (path.empty())
        return m_state->failedWrite("save", name, reason);

    // Remembered answers may say that this file or its new folders do not exist, so they must go
    // before the next lookup.
    m_state->forgetDisk();
    R_ReplaceFile file(path);
    // A failed write skips the commit, and the reason is then that of the write.
    if (!file.write(data, size) || !file.commit())
        return m_state->failedWrite("save", name, file.reason());
    return 1;
}

int R_File::append(const char* name, const void* data, size_t size)
{
    std::string reason;
    const std::string path = m_state->target(name, &reason);
    if (path.empty())
        return m_state->failedWrite("append to", name, reason);
    m_state->forgetDisk();
    // Unlike save, this extends the file in place, so bytes written before a failure stay in it.
    R_Descriptor fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    // Closed explicitly because a delayed write error may show up just here, and the destructor
    // would drop it.
    if (fd.get() < 0 || !R_writeAll(fd.get(), data, size) || !fd.close())
        return m_state->failedWrite("append to", name, std::strerror(errno));
    return 1;
}

int R_File::del(const char* name)
{
    const R_FilePath::Resolved onDisk = m_state->resolveOnDisk(m_state->absolute(name));
    m_state->forgetDisk();
    // Removes the name itself, so a link goes and its target stays, whereas save writes through
    // the link. An archived file of the same name becomes visible again.
    return onDisk.found() && !isFolder(onDisk.existing) && unlink(onDisk.existing.c_str()) == 0;
}

uint32_t R_File::CRC32(const void* data, size_t size)
{
    return R_crc32(data, size);
}

std::string R_File::getTempFolder()
{
    return privateTemporaryFolder() + "/";
}

std::string R_File::tmpName(const char* pattern)
{
    // The pattern becomes the format of snprintf below, so it must be checked before use.
    if (!pattern || !validPattern(pattern))
        R_raise<R_FileException>("Invalid temporary file name pattern %s", shown(pattern));
    const std::string folder = privateTemporaryFolder();
    m_state->forgetDisk();
    for (unsigned number = 0; number < kMaxTemporaryNumber; ++number) {
        char name[PATH_MAX];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        std::snprintf(name, sizeof name, pattern, static_cast<int>(number));
#pragma GCC diagnostic pop
        const std::string path = R_FilePath::absolute(name, folder);
        std::string relative, created;
        // The number is already filled in here, so this judges the real path: a pattern such as
        // "../x%d" leads out of the private folder and is refused.
        if (!R_FilePath::inside(path, folder, &relative) || relative.empty())
            R_raise<R_FileException>("Invalid temporary file name pattern %s", pattern);
        const size_t slash = relative.rfind('/');
        if (slash != std::string::npos && !createFolders(folder, relative.substr(0, slash), 0700, &created))
            R_raise<R_FileException>("Could not create a temporary file for %s: %s", pattern, std::strerror(errno));
        // O_EXCL tests and creates in one step, so two processes cannot get the same name. The
        // empty file stays behind to reserve it for the caller.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // A taken name moves on to the next number, as from t000.tmp to t001.tmp for "t%03d.tmp".
        // Other errors would repeat for the following numbers, so they are raised at once.
        if (errno != EEXIST)
            R_raise<R_FileException>("Could not create a temporary file for %s: %s", pattern, std::strerror(errno));
    }
    R_raise<R_FileException>("No free temporary file name for %s", pattern);
}

std::string R_File::getFullPathName(const char* name)
{
    return m_state->resolveOnDisk(m_state->absolute(name)).full();
}

int R_File::changeDirectory(const char* name)
{
    const std::string absolutePath = m_state->absolute(name);
    const R_FilePath::Resolved onDisk = m_state->resolveOnDisk(absolutePath);
    std::string tail;
    if (!onDisk.found() || !isFolder(onDisk.existing)) {
        const R_FileArchive::Entry* entry = m_state->archived(absolutePath);
        if (!entry || !entry->directory)
            return 0;
        // If /g is on disk and maps is in the archive alone, the process moves to /g and the tail
        // becomes maps, so currentFolder gives /g/maps.
        tail = onDisk.rest;
    }
    // The recorded folders change after this succeeds, so a failed call leaves the working folder
    // as it was.
    if (chdir(onDisk.existing.c_str()) != 0)
        return 0;
    // The disk memo can stay, since it is asked with absolute paths, which do not depend on the
    // working folder.
    m_state->rememberedFolder.clear();
    char reached[PATH_MAX];
    m_state->reachedFolder = onDisk.existing;
    m_state->reachedPhysical = getcwd(reached, sizeof reached) ? reached : "";
    m_state->archiveTail = tail;
    return 1;
}

std::string R_File::getCurrentDirectory()
{
    return m_state->currentFolder();
}

const char* R_File::findFirst(const char* pattern)
{
    State& s = *m_state;
    // There is one search at a time: starting another inside a findNext loop discards the outer
    // one and its returned names.
    s.found.clear();
    s.nextFound = 0;
    const std::string absolutePattern = s.absolute(pattern);
    const std::string folder = R_FilePath::folderOf(absolutePattern);
    const std::string mask = R_FilePath::nameOf(absolutePattern);

    std::set<std::string> onDisk;  // lower case, so the archive adds only what the folder lacks
    const R_FilePath::Resolved resolved = s.resolveOnDisk(folder);
    if (resolved.found()) {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(resolved.existing.c_str()), closedir);
        // A folder that cannot be opened gives a null dir, and the loop ends at once as if it were
        // empty.
        while (const dirent* entry = dir ? readdir(dir.get()) : nullptr) {
            const std::string name = entry->d_name;
            if (R_FilePath::matchesWildcard(mask, name) && isFile(R_FilePath::join(resolved.existing, name))) {
                s.found.push_back(name);
                onDisk.insert(R_FilePath::lower(name));
            }
        }
    }
    R_FileArchive* active = s.archiveHandling ? s.archive() : nullptr;
    std::string relative;
    // The archive is searched even when the folder is missing on disk. With A.txt on disk, an
    // archived a.txt is left out, because names are compared in lower case.
    if (active && s.inArchive(*active, folder, &relative))
        for (const R_FileArchive::Entry* entry : active->files(relative)) {
            const std::string name = R_FilePath::nameOf("/" + entry->name);
            if (R_FilePath::matchesWildcard(mask, name) && !onDisk.count(R_FilePath::lower(name)))
                s.found.push_back(name);
        }
    // Disk and archive names are merged into one order that ignores case, so the caller cannot
    // tell the sources apart and does not depend on the order of readdir.
    std::sort(s.found.begin(), s.found.end(), [](const std::string& a, const std::string& b) { return R_FilePath::lessNoCase(a, b); });
    return findNext();
}

const char* R_File::findNext()
{
    State& s = *m_state;
    // At the end the index stays put, so further calls keep returning null.
    return s.nextFound < s.found.size() ? s.found[s.nextFound++].c_str() : nullptr;
}

int R_File::getArchiveHandling() const
{
    return m_state->archiveHandling;
}

void R_File::setArchiveHandling(int on)
{
    m_state->archiveHandling = on ? 1 : 0;
}

void R_File::openArchive(const char* path)
{
    State& s = *m_state;
    s.archiveInUse.reset();
    // Set before opening, so if the new archive cannot be opened none is in use and the automatic
    // search does not bring in another.
    s.archiveChosen = true;
    const R_FilePath::Resolved onDisk = s.resolveOnDisk(s.absolute(path));
    s.archiveInUse = std::make_unique<R_FileArchive>(physical(onDisk.full()));
}

void R_File::closeArchive()
{
    m_state->archiveInUse.reset();
    // Marks the choice as made, otherwise the next lookup would search for the archive and open it
    // again.
    m_state->archiveChosen = true;
}

std::string R_File::getArchivePath()
{
    // May itself start the automatic search, and answers even while archive handling is off.
    const R_FileArchive* archive = m_state->archive();
    return archive ? archive->path() : std::string();
}

R_File::LookupScope::LookupScope()
{
    // Scopes nest by counting. While one is open, changes made on disk by other means may go
    // unnoticed.
    ++File->m_state->lookupScopes;
}

R_File::LookupScope::~LookupScope()
{
    // The memory is dropped when the outermost scope ends, so an inner scope does not cost the
    // outer one its answers.
    if (--File->m_state->lookupScopes == 0)
        File->m_state->forgetDisk();
}
