/*
 * Reads a text file of bounded size and splits it into lines, accepting both LF and CRLF endings.
 * The reader loads the bytes and leaves the size and UTF-8 checks to the parser.
 */
#include "tv_data/ListFile.h"

#include "tv_data/CommonTexts.h"

#include <fstream>
#include <iterator>

bool ParseListFile(const std::string& bytes, std::vector<std::string>& lines)
{
    lines.clear();
    if (bytes.size() > kMaxListFileSize || !IsCleanUtf8(bytes))
        return false;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        // A final newline adds no extra line, but "a\n\nb" does yield an empty one in the middle.
        start = end + 1;
    }
    return true;
}

bool ReadListFile(const std::string& path, std::vector<std::string>& lines)
{
    lines.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string bytes;
    // One byte more than allowed is enough for ParseListFile to see that the file is too large.
    bytes.resize(kMaxListFileSize + 1);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (file.bad())
        return false;
    bytes.resize(static_cast<size_t>(file.gcount()));
    return ParseListFile(bytes, lines);
}
