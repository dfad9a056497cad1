/*
 * Handles paths as text and finds the real spelling of a path on a case-sensitive disk. absolute
 * produces the normalised form that components and resolveOnDisk expect. resolveOnDisk then goes
 * down one component at a time, trying the exact name before a match without regard to case,
 * either directly or through a DiskMemo that remembers answers and folder listings. Comparison,
 * lower-casing and wildcards share lowerChar, so they agree on which names are equal.
 */
#include "R_FilePath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {
// Folds ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 sequences,
// stay as they are.
char lowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Of several entries that match a name without regard to case, the first in byte order, so the
// choice never depends on directory order.
class NoCaseMatch {
public:
    explicit NoCaseMatch(const std::string& name) : m_name(name) {}
    void offer(std::string_view candidate)
    {
        // For "readme.txt", both "Readme.txt" and "README.TXT" match, and the second wins because
        // 'E' sorts before 'e'.
        if (candidate != "." && candidate != ".." && R_FilePath::equalNoCase(candidate, m_name)
            && (m_best.empty() || candidate < m_best))
            m_best = candidate;
    }
    const std::string& best() const { return m_best; }

private:
    const std::string& m_name;
    std::string m_best;
};

// A folder that cannot be opened is treated as an empty one. The view passed to visit lasts only
// until the next readdir, so a visitor must copy what it keeps.
template <class Visit>
void forEachEntry(const std::string& folder, Visit visit)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    while (const dirent* entry = dir ? readdir(dir.get()) : nullptr)
        visit(std::string_view(entry->d_name));
}

std::string findNoCase(const std::string& folder, const std::string& name)
{
    NoCaseMatch match(name);
    forEachEntry(folder, [&match](std::string_view entry) { match.offer(entry); });
    return match.best();
}

// lstat looks at the link itself, so a symbolic link with a missing target still counts as
// existing.
bool exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}
}

namespace R_FilePath {

// Works on the text alone, without the disk. "..\Pics/./a.bmp" with base "/data/run" drops "run"
// and gives "/data/Pics/a.bmp"; a ".." at the root is ignored.
std::string absolute(std::string_view name, const std::string& base)
{
    std::vector<std::string> parts;
    auto add = [&parts](std::string_view path) {
        size_t start = 0;
        while (start <= path.size()) {
            size_t end = path.find_first_of("/\\", start);
            if (end == std::string_view::npos)
                end = path.size();
            const std::string_view part = path.substr(start, end - start);
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.emplace_back(part);
            }
            start = end + 1;
        }
    };
    if (name.empty() || (name[0] != '/' && name[0] != '\\'))
        add(base);
    add(name);
    std::string result;
    for (const std::string& part : parts)
        result += '/' + part;
    return result.empty() ? "/" : result;
}

std::vector<std::string> components(const std::string& absolutePath)
{
    std::vector<std::string> parts;
    size_t start = 1;
    while (start < absolutePath.size()) {
        size_t end = absolutePath.find('/', start);
        if (end == std::string::npos)
            end = absolutePath.size();
        parts.push_back(absolutePath.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// An empty folder adds no slash, which lets resolveOnDisk build its relative rest from nothing.
std::string join(const std::string& folder, std::string_view name)
{
    if (name.empty())
        return folder;
    if (folder.empty() || folder.back() == '/')
        return folder + std::string(name);
    return folder + '/' + std::string(name);
}

std::string folderOf(const std::string& absolutePath)
{
    const size_t slash = absolutePath.rfind('/');
    return (slash == 0 || slash == std::string::npos) ? "/" : absolutePath.substr(0, slash);
}

std::string nameOf(const std::string& absolutePath)
{
    // Without a slash, rfind gives npos and the + 1 wraps to 0, so the whole text is returned.
    return absolutePath.substr(absolutePath.rfind('/') + 1);
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerChar(x) == lowerChar(y); });
}

bool lessNoCase(std::string_view a, std::string_view b)
{
    const bool shorter = std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return static_cast<unsigned char>(lowerChar(x)) < static_cast<unsigned char>(lowerChar(y)); });
    // Names that differ only in case are ordered by their bytes, so two different spellings never
    // compare as equivalent and a sort has one fixed result.
    if (shorter || !equalNoCase(a, b))
        return shorter;
    return a < b;
}

std::string lower(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lowerChar);
    return result;
}

// The character after the prefix must be a slash, so "/database/x" is not inside "/data", while
// "/Data/x" is, with "x" as the rest. Apart from "/", folder must not end in a slash. On false,
// relative is untouched.
bool inside(const std::string& path, const std::string& folder, std::string* relative)
{
    if (folder == "/") {
        *relative = path.substr(1);
        return true;
    }
    if (path.size() < folder.size() || !equalNoCase(std::string_view(path).substr(0, folder.size()), folder))
        return false;
    if (path.size() == folder.size()) {
        relative->clear();
        return true;
    }
    if (path[folder.size()] != '/')
        return false;
    *relative = path.substr(folder.size() + 1);
    return true;
}

bool matchesWildcard(std::string_view pattern, std::string_view name)
{
    // Only this exact pattern is special: it also matches names without a dot, whereas "a*.*"
    // still needs one.
    if (pattern == "*.*")
        pattern = "*";
    // Greedy match with one backtracking point: the most recent '*' absorbs one more character
    // whenever the rest fails, which is linear enough for file names.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lowerChar(pattern[p]) == lowerChar(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // With "*ab" and "aab", 'b' fails on the second 'a'; the star then takes the first 'a'
            // and matching restarts at the second, which succeeds.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// An empty result means nothing matched, and that is remembered too, so a file created later stays
// unseen until forget. The returned reference must not be used after forget.
const std::string& DiskMemo::entry(const std::string& folder, const std::string& name)
{
    std::string path = join(folder, name);
    const auto known = m_entries.find(path);
    if (known != m_entries.end())
        return known->second;
    std::string real;
    if (exists(path)) {
        real = path;
    } else {
        NoCaseMatch match(name);
        for (const std::string& entry : listing(folder))
            match.offer(entry);
        if (!match.best().empty())
            real = join(folder, match.best());
    }
    return m_entries.emplace(std::move(path), std::move(real)).first->second;
}

const std::vector<std::string>& DiskMemo::listing(const std::string& folder)
{
    const auto known = m_listings.find(folder);
    if (known != m_listings.end())
        return known->second;
    std::vector<std::string> entries;
    forEachEntry(folder, [&entries](std::string_view entry) { entries.emplace_back(entry); });
    return m_listings.emplace(folder, std::move(entries)).first->second;
}

// Both maps go together, since a new lookup could otherwise be answered from an old listing.
void DiskMemo::forget()
{
    m_entries.clear();
    m_listings.clear();
}

// Splits the path where the disk stops matching: if only "/data" exists, "/Data/new/x.txt" gives
// existing "/data" and rest "new/x.txt", the latter spelled as asked. A null memo means the disk
// is consulted each time.
Resolved resolveOnDisk(const std::string& absolutePath, DiskMemo* memo)
{
    Resolved resolved{"/", {}};
    const std::vector<std::string> parts = components(absolutePath);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string candidate;
        if (memo) {
            candidate = memo->entry(resolved.existing, parts[i]);
        } else {
            candidate = join(resolved.existing, parts[i]);
            if (!exists(candidate)) {
                const std::string match = findNoCase(resolved.existing, parts[i]);
                candidate = match.empty() ? std::string() : join(resolved.existing, match);
            }
        }
        if (candidate.empty()) {
            for (size_t j = i; j < parts.size(); ++j)
                resolved.rest = join(resolved.rest, parts[j]);
            return resolved;
        }
        resolved.existing = std::move(candidate);
    }
    return resolved;
}

}
