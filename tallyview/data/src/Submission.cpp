/*
 * Builds the multipart form text that surrounds an uploaded file, interprets the server's reply,
 * and unpacks data files protected by a checksum. SubmissionOpening goes before the file's bytes
 * and SubmissionFields after them, both using the same boundary. On the reading side,
 * LoadCheckedDataFile fetches the whole file and leaves the checking and unscrambling to
 * UnpackCheckedData.
 */
#include "tv_data/Submission.h"

#include "projectfile/FileCoding.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {
constexpr size_t kMaxFollowUp = 240;
constexpr std::streamoff kMaxDataFile = 16 << 20;

bool isWordCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Finds the word only where no letter, digit or underscore touches it, so "UNSUCCESSFUL" does not
// count as "SUCCESS". After a rejected hit the search goes on one character further.
bool containsWord(const std::string& text, const std::string& word)
{
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool startsWord = at == 0 || !isWordCharacter(text[at - 1]);
        const size_t end = at + word.size();
        if (startsWord && (end == text.size() || !isWordCharacter(text[end])))
            return true;
    }
    return false;
}

bool plainAddress(const std::string& address)
{
    // The unsigned type matters: bytes above 0x7F would be negative in a signed char and be
    // refused as control characters.
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7F)
            return false;
    }
    const size_t colon = address.find("://");
    return colon != std::string::npos && address.size() > colon + 3 && address[colon + 3] != '/';
}
}

std::string SubmissionOpening()
{
    return std::string("--") + kSubmitBoundary +
           "\r\n"
           "content-Disposition: form-data; name=\"upfile\"; filename=\"submit.qzp\";\r\n"
           "Content-type: application/octet-stream\r\n"
           "\r\n";
}

// Line breaks separate headers and parts in the form, so one inside a name or value would break
// the structure.
std::string WithoutLineBreaks(const std::string& text)
{
    std::string clean;
    for (char c : text) {
        if (c != '\r' && c != '\n')
            clean += c;
    }
    return clean;
}

std::string SubmissionFields(const std::vector<std::pair<std::string, std::string>>& fields)
{
    // The leading line break ends the file's bytes, which come directly before this text.
    std::string text = "\r\n";
    for (const auto& [name, value] : fields) {
        text += std::string("--") + kSubmitBoundary + "\r\n";
        text += "Content-Disposition: form-data; name=\"" + WithoutLineBreaks(name) + "\"\r\n\r\n";
        text += WithoutLineBreaks(value) + "\r\n";
    }
    // The two extra dashes after the boundary mark the end of the whole form.
    text += std::string("--") + kSubmitBoundary + "--\r\n\r\n";
    return text;
}

SubmissionReply ScanReply(int status, const std::string& body)
{
    SubmissionReply reply;
    reply.successful = status >= 200 && status <= 299 && containsWord(body, "SUCCESS");
    size_t start = body.find("http:");
    const size_t secure = body.find("https:");
    // npos is the largest size_t, so this picks the earlier address and also works when either one
    // is missing.
    if (secure < start)
        start = secure;
    if (start == std::string::npos)
        return reply;
    reply.hasFollowUp = true;
    const size_t end = body.find('\n', start);
    reply.followUp = body.substr(start, std::min(end == std::string::npos ? body.size() - start : end - start, kMaxFollowUp));
    // Trimming comes before the check because plainAddress refuses the carriage return of a CRLF
    // line end.
    while (!reply.followUp.empty() && (reply.followUp.back() == '\r' || reply.followUp.back() == ' '))
        reply.followUp.pop_back();
    reply.followUpValid = plainAddress(reply.followUp);
    return reply;
}

bool UnpackCheckedData(std::vector<unsigned char>& bytes)
{
    if (bytes.size() < 8)
        return false;
    // The last eight bytes are the seed and then the CRC. The CRC covers the still scrambled data
    // plus the seed, so it is tested before anything is changed: with 12 bytes, the data is 4 long
    // and the CRC covers 8.
    const size_t length = bytes.size() - 8;
    uint32_t storedCrc = 0;
    int32_t seed = 0;
    std::memcpy(&seed, bytes.data() + length, 4);
    std::memcpy(&storedCrc, bytes.data() + length + 4, 4);
    if (calcCrc32(bytes.data(), length + 4) != storedCrc)
        return false;
    bytes.resize(length);
    unscrambleBuffer(bytes.data(), bytes.size(), seed);
    return true;
}

bool LoadCheckedDataFile(const std::string& path, std::vector<unsigned char>& data)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    // Opening at the end makes tellg the file size, so a file above 16 MiB is refused before it is
    // read, with data left as it was.
    if (!file || file.tellg() > kMaxDataFile)
        return false;
    file.seekg(0);
    data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return UnpackCheckedData(data);
}
