/*
 * Indexes a ZIP file in memory and reads its entries through libzip. The constructor checks each
 * directory record before addEntry supplies the parent folders and insert stores it. m_entries
 * owns the records, while m_byName and m_filesOf hold positions in it under lower-case keys, so a
 * new record has to go into them in step. The index stops changing once the constructor is done,
 * which keeps the Entry pointers from find and files valid as long as the archive lives.
 */
#include "R_FileArchive.h"

#include "R_FilePath.h"
#include "yr_core/R_Exception.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// An entry is read whole into memory, so its declared size is what a reader allocates. No file
// of the data set comes near this (the largest picture a reader takes is as large), and a
// deflate stream cannot expand by more than about 1032:1: an entry that claims more is a lie.
constexpr uint64_t kMaxEntrySize = uint64_t{256} << 20;
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr zip_uint64_t kMinZipSize = 22;  // the end-of-directory record alone
constexpr size_t kMaxNameLength = 1024;

// Checks every part between slashes, so an accepted name cannot climb above the root. The loop
// runs while start <= size, which gives "a/" a last, empty part and so rejects it.
bool validName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength || name.front() == '/')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string_view part = std::string_view(name).substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string parentOf(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

std::string sizeText(const std::string& name, uint64_t size)
{
    return name + ": " + std::to_string(size) + " bytes";
}

// Joins single bytes, so host byte order and alignment do not matter: 0x34 0x12 gives 0x1234. The
// 32-bit result leaves room for the shift in le32.
uint32_t le16(const unsigned char* p)
{
    return p[0] | (uint32_t{p[1]} << 8);
}

uint32_t le32(const unsigned char* p)
{
    return le16(p) | (le16(p + 2) << 16);
}

// For a directory the ZIP library refused: the first entry whose size reads 0xFFFFFFFF without
// the ZIP64 field that would give its real size, as "name: 4294967295 bytes"; empty when the
// directory holds none (or cannot be walked).
std::string sizeWithoutZip64(const std::string& path, uint64_t fileSize)
{
    constexpr size_t kEndRecord = 22, kMaxComment = 0xFFFF, kEntryHeader = 46;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    auto readAt = [fd](uint64_t offset, size_t count) {
        std::vector<unsigned char> bytes(count);
        const bool whole = pread(fd, bytes.data(), count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
        return whole ? bytes : std::vector<unsigned char>();
    };
    // A comment of up to 65535 bytes may follow the end record, so the record must start within
    // this tail. Taking the smaller value also keeps fileSize - tailSize from wrapping.
    const uint64_t tailSize = std::min<uint64_t>(fileSize, kEndRecord + kMaxComment);
    const std::vector<unsigned char> tail = readAt(fileSize - tailSize, tailSize);
    std::vector<unsigned char> directory;
    // Searches backwards from the last place where a whole record fits. The condition decrements
    // before the body runs, hence the + 1: a 22-byte tail starts at 1 and tests position 0.
    for (size_t at = tail.size() >= kEndRecord ? tail.size() - kEndRecord + 1 : 0; at-- > 0;)
        if (le32(&tail[at]) == 0x06054b50) {
            // Widened to 64 bits so that the sum of two 32-bit fields cannot wrap and pass the
            // test against fileSize.
            const uint64_t start = le32(&tail[at + 16]), size = le32(&tail[at + 12]);
            if (start + size <= fileSize)
                directory = readAt(start, size);
            break;
        }
    close(fd);

    for (size_t at = 0; at + kEntryHeader <= directory.size() && le32(&directory[at]) == 0x02014b50;) {
        const unsigned char* entry = &directory[at];
        const size_t nameLength = le16(entry + 28), extraLength = le16(entry + 30);
        const size_t end = at + kEntryHeader + nameLength + extraLength + le16(entry + 32);
        if (end > directory.size())
            break;
        bool zip64 = false;
        for (size_t field = at + kEntryHeader + nameLength; field + 4 <= at + kEntryHeader + nameLength + extraLength;
             field += 4 + le16(&directory[field + 2]))
            zip64 = zip64 || le16(&directory[field]) == 0x0001;
        if (le32(entry + 24) == kZip64Marker && !zip64)
            return sizeText(std::string(reinterpret_cast<const char*>(entry + kEntryHeader), nameLength), kZip64Marker);
        at = end;
    }
    return {};
}
}

R_FileArchive::R_FileArchive(const std::string& path) : m_path(path), m_root(R_FilePath::folderOf(path))
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        refuse("it cannot be opened", std::strerror(errno));
    if (!S_ISREG(info.st_mode) || static_cast<zip_uint64_t>(info.st_size) < kMinZipSize)
        refuse("it is not a ZIP file", {});

    int error = 0;
    m_zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_zip) {
        // The library's error code names no entry, so the directory is walked by hand first to
        // find one with an impossible size.
        if (const std::string impossible = sizeWithoutZip64(path, static_cast<uint64_t>(info.st_size)); !impossible.empty())
            refuse("an entry claims an impossible size", impossible);
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        const std::string text = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        refuse("its directory is damaged", text);
    }
    try {
        // The root folder takes position 0 under the empty name. insert uses the parent it looks
        // up without a null test, so top-level names depend on this record.
        m_entries.push_back(Entry{{}, 0, 0, 0, true});
        m_byName.emplace(std::string(), 0);
        const zip_int64_t count = zip_get_num_entries(m_zip, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0)
                refuse("its directory is damaged", zip_strerror(m_zip));
            constexpr zip_uint64_t required = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
            if ((stat.valid & required) != required)
                refuse("an entry of its directory is incomplete", std::to_string(i));

            Entry entry;
            entry.name = stat.name;
            // Must precede the folder test and validName, which know only '/': "a\..\b" becomes
            // "a/../b" and is refused, and "a\" counts as a folder.
            std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
            entry.directory = !entry.name.empty() && entry.name.back() == '/';
            if (entry.directory)
                entry.name.pop_back();
            if (!validName(entry.name))
                refuse("an entry has an unusable name", stat.name);
            if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
                refuse("an entry is encrypted", entry.name);
            if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE)
                refuse("an entry uses an unsupported compression method", entry.name);
            // Dividing avoids the overflow a multiplication could cause. It rounds down, so 10
            // packed bytes may claim up to 11351 bytes, while 11352 / 1032 = 11 is refused.
            if (stat.size > kMaxEntrySize ||
                (stat.comp_method == ZIP_CM_DEFLATE && stat.size / kMaxDeflateRatio > stat.comp_size))
                refuse("an entry claims an impossible size", sizeText(entry.name, stat.size));
            if (stat.comp_method == ZIP_CM_STORE && stat.comp_size != stat.size)
                refuse("a stored entry has two different sizes", entry.name);
            if (entry.directory && stat.size != 0)
                refuse("a folder entry holds data", entry.name);
            entry.size = stat.size;
            entry.timeStamp = (stat.valid & ZIP_STAT_MTIME) ? stat.mtime : 0;
            // Differs from the position in m_entries, where the root and implied folders also take
            // places; read needs this number.
            entry.index = static_cast<uint64_t>(i);
            addEntry(std::move(entry));
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, so the handle has to be
        // released here.
        zip_discard(m_zip);
        throw;
    }
}

R_FileArchive::~R_FileArchive()
{
    zip_discard(m_zip);
}

// Callers rely on this not returning: after a failed zip_open the constructor would otherwise go
// on with a null m_zip.
void R_FileArchive::refuse(const char* reason, const std::string& detail) const
{
    if (detail.empty())
        R_raise<R_FileException>("Data archive %s is refused: %s", m_path.c_str(), reason);
    R_raise<R_FileException>("Data archive %s is refused: %s (%s)", m_path.c_str(), reason, detail.c_str());
}

void R_FileArchive::addEntry(Entry entry)
{
    // Every folder on the way exists implicitly, whether or not the archive lists it.
    std::vector<std::string> missing;
    // Stops at the first name already known. For "a/b/c.txt" in an empty index it collects "a/b",
    // then "a"; the reverse loop inserts "a" first, because insert needs the parent to exist.
    for (std::string folder = parentOf(entry.name); !folder.empty() && !find(folder); folder = parentOf(folder))
        missing.push_back(folder);
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
        insert(Entry{*folder, 0, 0, 0, true});
    insert(std::move(entry));
}

// The checks come before the first change to the index. Both maps then take m_entries.size() ahead
// of the push_back, while it still equals the position the new entry will get.
void R_FileArchive::insert(Entry entry)
{
    const std::string parent = parentOf(entry.name);
    if (const Entry* parentEntry = find(parent); !parentEntry->directory)
        refuse("a name is used for a file and a folder", parentEntry->name);

    const std::string key = R_FilePath::lower(entry.name);
    // A folder may come up twice, for instance implied by a file and listed later; the first
    // record stays. A file clashing with a file or folder is refused.
    if (const auto existing = m_byName.find(key); existing != m_byName.end()) {
        // Names resolve without regard to case, so two spellings of one name are ambiguous.
        if (entry.directory && m_entries[existing->second].directory)
            return;
        refuse("two entries have the same name", entry.name);
    }
    if (!entry.directory)
        m_filesOf[R_FilePath::lower(parent)].push_back(m_entries.size());
    m_byName.emplace(key, m_entries.size());
    m_entries.push_back(std::move(entry));
}

const R_FileArchive::Entry* R_FileArchive::find(std::string_view relative) const
{
    const auto found = m_byName.find(R_FilePath::lower(relative));
    return found == m_byName.end() ? nullptr : &m_entries[found->second];
}

// The destination needs room for entry.size bytes. It may already be filled when a fault is
// raised, as the CRC is compared last.
void R_FileArchive::read(const Entry& entry, void* destination) const
{
    zip_file_t* file = zip_fopen_index(m_zip, entry.index, 0);
    std::string fault;
    if (!file) {
        fault = zip_strerror(m_zip);
    } else {
        auto* bytes = static_cast<unsigned char*>(destination);
        uint64_t total = 0;
        // Starts at 1 so that an empty entry, which skips the loop, still gets the end-of-data
        // read below.
        zip_int64_t got = 1;
        while (total < entry.size && got > 0) {
            got = zip_fread(file, bytes + total, std::min<uint64_t>(entry.size - total, 1u << 30));
            if (got > 0)
                total += static_cast<uint64_t>(got);
        }
        // One more read must meet the end: only there does the reader compare the CRC.
        unsigned char extra;
        const zip_int64_t beyond = (got >= 0 && total == entry.size) ? zip_fread(file, &extra, 1) : 0;
        // A failed read also leaves total short, so the library's error is tested first. The text
        // is copied before zip_fclose, and the exception waits until after it so the handle is not
        // leaked.
        if (got < 0 || beyond < 0)
            fault = zip_file_strerror(file);
        else if (total != entry.size)
            fault = "it ends early";
        else if (beyond > 0)
            fault = "it holds more than the " + std::to_string(entry.size) + " bytes the directory says";
        zip_fclose(file);
    }
    if (!fault.empty()) {
        R_raise<R_FileException>("Data archive %s: %s is damaged (%s)", m_path.c_str(), entry.name.c_str(),
                                 fault.c_str());
    }
}

// An unknown folder gives an empty list; otherwise the files come in ZIP directory order.
std::vector<const R_FileArchive::Entry*> R_FileArchive::files(std::string_view folder) const
{
    std::vector<const Entry*> result;
    if (const auto found = m_filesOf.find(R_FilePath::lower(folder)); found != m_filesOf.end())
        for (const size_t i : found->second)
            result.push_back(&m_entries[i]);
    return result;
}
