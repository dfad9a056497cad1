#pragma once
// Name handling of the file services. Names arrive Windows-style ("Data\Title01.JPG") and must
// find files whose real spelling differs in case, so every name is made absolute lexically and
// then matched folder by folder without regard to (ASCII) case.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace R_FilePath {

// '\' becomes '/', doubled separators collapse, "." and ".." apply lexically (".." at the root
// stays at the root). A relative name is taken from `base`, an absolute folder. The result is
// absolute and has no trailing '/' except for the root itself.
std::string absolute(std::string_view name, const std::string& base);

std::vector<std::string> components(const std::string& absolutePath);
std::string join(const std::string& folder, std::string_view name);
std::string folderOf(const std::string& absolutePath);  // "/" for entries of the root
std::string nameOf(const std::string& absolutePath);

bool equalNoCase(std::string_view a, std::string_view b);
bool lessNoCase(std::string_view a, std::string_view b);  // ties broken by byte order
std::string lower(std::string_view text);
// `path` lies inside `folder` (both absolute, case ignored); gives the part below it, empty
// for the folder itself.
bool inside(const std::string& path, const std::string& folder, std::string* relative);

// '*' matches any run of characters, '?' exactly one; case is ignored. "*.*" matches every
// name, as users of Windows patterns expect.
bool matchesWildcard(std::string_view pattern, std::string_view name);

struct Resolved {
    std::string existing;  // longest leading part that exists on disk, in its real spelling
    std::string rest;      // the remaining components as given, '/'-separated; empty when found
    bool found() const { return rest.empty(); }
    std::string full() const { return rest.empty() ? existing : join(existing, rest); }
};
// The disk's answers to resolveOnDisk, for a caller that knows the folders do not change while
// it keeps them: each entry is looked up once and each folder listed once.
class DiskMemo {
public:
    // `folder`'s entry `name` as resolveOnDisk matches it, joined to `folder`; empty when none.
    const std::string& entry(const std::string& folder, const std::string& name);
    void forget();

private:
    const std::vector<std::string>& listing(const std::string& folder);

    std::unordered_map<std::string, std::string> m_entries;  // by the path as asked
    std::unordered_map<std::string, std::vector<std::string>> m_listings;
};

// Matches each component exactly when it exists so, otherwise with the case ignored (of several
// such entries the first in byte order wins, so the choice never depends on directory order).
// With a memo, the disk is asked only what the memo does not know yet.
Resolved resolveOnDisk(const std::string& absolutePath, DiskMemo* memo = nullptr);

}
