/*
 * Takes paths apart as plain text, compares and lowers names without regard to case, and asks the
 * file system for full paths and existing files. Both slash and backslash count as separators.
 */
#include "tv_data/FileNames.h"

#include "yr_core/R_File.h"

#include <strings.h>
#include <sys/stat.h>

std::string ExtractFilePath(const std::string& path)
{
    // The separator stays on the folder, so a file name can be appended directly.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& path)
{
    const std::string name = ExtractFileName(path);
    // Searching the bare name keeps a dot in a folder from counting. The result includes the dot.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Changes just the letters A to Z and leaves other bytes, such as those of UTF-8 text, alone.
std::string LowerCase(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string ResolvePath(const std::string& path)
{
    return path.empty() ? path : File->getFullPathName(path.c_str());
}

bool FileExists(const std::string& path)
{
    struct stat status {};
    // A folder does not count as a file.
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}
