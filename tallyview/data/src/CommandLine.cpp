/*
 * Splits a command line at blanks, honouring quotes, into options that set the global switches and
 * a single file name that is returned. ParseCommandLine cuts tokens off the front with
 * NextCommandToken until that gives 0, and JoinArguments builds a line in the form it reads.
 */
#include "tv_data/CommandLine.h"

#include <strings.h>

std::string StartupFile;
bool DebugMode = false;
bool SubmitMode = false;
bool UpgradeMode = false;

namespace {
constexpr size_t kRemainderLimit = 255;

bool applyOption(const std::string& name)
{
    if (strcasecmp(name.c_str(), "DEBUG") == 0) {
        DebugMode = true;
    } else if (strcasecmp(name.c_str(), "SUBMIT") == 0) {
        // The switches are set here and not cleared, so a second parse adds to the first.
        SubmitMode = true;
    } else if (strcasecmp(name.c_str(), "HWUPGRADE") == 0) {
        SubmitMode = true;
        UpgradeMode = true;
    } else {
        return false;
    }
    return true;
}
}

// Returns where the text after the first token starts, or 0 if no token is complete. The token is
// one character shorter than the result: "abc d" gives 4, and a quoted "a b" followed by a blank
// gives 6.
int NextCommandToken(const std::string& text)
{
    const size_t blank = text.find(' ');
    const size_t quote = text.find('"');
    if (blank == std::string::npos)
        return 0;
    if (quote == std::string::npos || blank < quote)
        return static_cast<int>(blank) + 1;
    const size_t closing = text.find('"', quote + 1);
    // The closing quote must come before the last character.
    if (closing == std::string::npos || closing + 1 >= text.size())
        return 0;
    return static_cast<int>(closing) + 2;
}

std::string ParseCommandLine(const std::string& text)
{
    std::string work = text;
    // The added blank ends the last token, which would otherwise not be found.
    if (!work.empty())
        work += ' ';
    std::string fileName;
    bool taken = false;
    for (int b; (b = NextCommandToken(work)) > 0;) {
        const std::string token = work.substr(0, static_cast<size_t>(b) - 1);
        // What is left after a token is cut to 255 characters, and text beyond that is dropped.
        work = static_cast<size_t>(b) < work.size() ? work.substr(static_cast<size_t>(b), kRemainderLimit)
                                                    : std::string();
        // Two blanks in a row give an empty token.
        if (token.empty())
            continue;
        // A token with a dash is never a file name, known option or not.
        if (token[0] == '-') {
            applyOption(token.substr(1));
            continue;
        }
        // An unknown word after a slash may be an absolute path, so it goes on to be taken as the
        // file name.
        if (token[0] == '/' && applyOption(token.substr(1)))
            continue;
        if (taken)
            continue;
        taken = true;
        fileName = token;
        // The quotes go only if something stands between them.
        if (token.size() >= 3 && token.front() == '"' && token.back() == '"')
            fileName = token.substr(1, token.size() - 2);
    }
    return fileName;
}

std::string JoinArguments(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments) {
        if (!text.empty())
            text += ' ';
        text += argument.find(' ') == std::string::npos ? argument : '"' + argument + '"';
    }
    return text;
}
