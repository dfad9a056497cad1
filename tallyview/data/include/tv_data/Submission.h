#pragma once
// The results service's side of a submission, without the network: the multipart body the
// upload script reads (its boundary, the file part's opening, the form fields), and what a
// reply means (accepted or not, and the follow-up page it names).

#include <string>
#include <utility>
#include <vector>

constexpr const char* kSubmitBoundary = "Ae112cff64";
// The request's content type as the upload script expects it, comma and all.
constexpr const char* kSubmitContentType = "multipart/form-data, boundary=Ae112cff64";
// Replies longer than this are not read.
constexpr size_t kMaxReplyBytes = 1 << 20;

// The lines before the project file image.
std::string SubmissionOpening();
// The fields behind the image, in order, with the closing boundary and the extra line end.
// CR and LF are taken out of the values, so that no value starts a part of its own.
std::string SubmissionFields(const std::vector<std::pair<std::string, std::string>>& fields);
// The text without CR and LF.
std::string WithoutLineBreaks(const std::string& text);

struct SubmissionReply {
    // A 2xx status and "SUCCESS" as a word of its own ("UNSUCCESSFUL" is not).
    bool successful = false;
    // The body names a follow-up page ("http:" or "https:" up to the line end, at most 240
    // characters, without the trailing CR and blanks).
    bool hasFollowUp = false;
    std::string followUp;
    // The follow-up is an http or https address without blanks or control characters; only
    // such an address is handed to the browser.
    bool followUpValid = false;
};
SubmissionReply ScanReply(int status, const std::string& body);

// A data file of the program folder: its bytes, then a 4-byte scrambler seed, then the
// CRC-32 of everything before it. Unscrambles the data in place and drops the trailer; false
// for a file shorter than 8 bytes or a wrong CRC.
bool UnpackCheckedData(std::vector<unsigned char>& bytes);
// The file through UnpackCheckedData; false also when it cannot be read or exceeds 16 MiB.
bool LoadCheckedDataFile(const std::string& path, std::vector<unsigned char>& data);
