#pragma once
// The data archive behind R_File: a ZIP file whose entries lie relative to the archive's own
// folder. The whole directory is checked when the archive opens, so a malformed archive is
// refused at once instead of failing half-way through a scene; entry data is checked (CRC)
// whenever an entry is read.

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct zip;

class R_FileArchive {
public:
    struct Entry {
        std::string name;  // as stored, '/'-separated, without a trailing '/'
        uint64_t size = 0;
        time_t timeStamp = 0;
        uint64_t index = 0;  // position in the ZIP directory
        bool directory = false;
    };

    // Throws R_FileException naming the archive and the fault.
    explicit R_FileArchive(const std::string& path);
    ~R_FileArchive();
    R_FileArchive(const R_FileArchive&) = delete;
    R_FileArchive& operator=(const R_FileArchive&) = delete;

    const std::string& path() const { return m_path; }
    const std::string& root() const { return m_root; }

    // A file or folder, by its name below the root ("" is the root folder); case is ignored.
    const Entry* find(std::string_view relative) const;
    // Exactly entry.size bytes; throws R_FileException when the entry's data is damaged.
    void read(const Entry& entry, void* destination) const;
    // Files directly inside a folder of the archive (by its name below the root).
    std::vector<const Entry*> files(std::string_view folder) const;

private:
    void addEntry(Entry entry);
    void insert(Entry entry);
    [[noreturn]] void refuse(const char* reason, const std::string& detail) const;

    std::string m_path;
    std::string m_root;
    zip* m_zip = nullptr;
    std::vector<Entry> m_entries;
    std::map<std::string, size_t> m_byName;  // lower-case name -> m_entries position
    std::map<std::string, std::vector<size_t>> m_filesOf;  // lower-case folder -> its files
};
