// Fuzz target of the submission reply scanner: the first byte picks the status, the rest is the
// body. A success needs a 2xx status; a follow-up is at most 240 characters without trailing
// CR or blank, and one taken as valid holds no blank or control character.
#include "tv_data/Submission.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int status = 100 + data[0] * 2;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const SubmissionReply reply = ScanReply(status, body);
    if (reply.successful && (status < 200 || status > 299))
        std::abort();
    if (reply.followUp.size() > 240 || (!reply.hasFollowUp && !reply.followUp.empty()))
        std::abort();
    if (!reply.followUp.empty() && (reply.followUp.back() == '\r' || reply.followUp.back() == ' '))
        std::abort();
    if (reply.followUpValid) {
        for (unsigned char c : reply.followUp) {
            if (c <= 0x20 || c == 0x7F)
                std::abort();
        }
    }
    return 0;
}
