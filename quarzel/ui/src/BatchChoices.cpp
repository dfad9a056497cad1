/*
 * Turns the choices of a batch run into stored text and back, checks them, and works out the
 * number of runs and the time they take. Setting codes are sorted into six groups by one table,
 * which both the run count and the check depend on. Reading goes from the profile through the
 * number parser into a local copy that replaces the caller's choices only when everything was
 * accepted; writing formats the same keys again.
 */
#include "quarzel_ui/BatchChoices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

struct GroupRange {
    uint32_t above, below;
};
// Both bounds are exclusive: {1, 4} takes the codes 2 and 3. The position in the table is the
// group number, which checkBatchChoices also adds to its message id, so the order matters.
constexpr std::array<GroupRange, 6> kGroups = {{{1, 4}, {100, 107}, {200, 203}, {300, 304}, {400, 404}, {500, 505}}};
constexpr size_t kNumberWidth = 5;
constexpr char kForbiddenInNames[] = "\\/:*?\"<>|";

}  // namespace

int batchGroupOf(uint32_t code)
{
    for (size_t g = 0; g < kGroups.size(); ++g)
        if (code > kGroups[g].above && code < kGroups[g].below)
            return static_cast<int>(g);
    return -1;
}

// One setting of each group makes a run, so the counts multiply: two codes in the first group,
// three in the second and one in each other group give 6. A group without a code makes the result
// 0; codes outside the groups are skipped.
unsigned BatchChoices::runs() const
{
    std::array<unsigned, 6> counts{};
    for (uint32_t code : codes)
        if (const int group = batchGroupOf(code); group >= 0)
            ++counts[static_cast<size_t>(group)];
    unsigned product = 1;
    for (unsigned count : counts)
        product *= count;
    return product;
}

bool BatchChoices::hasTest(uint32_t id) const
{
    return std::find(tests.begin(), tests.end(), id) != tests.end();
}

std::vector<uint32_t> parseBatchNumbers(const std::string& text)
{
    std::vector<uint32_t> numbers;
    // Fields start every five characters, whatever their digits: "0101,0201," gives 101 and 201. A
    // field without a leading digit ends the list.
    for (size_t at = 0; at < text.size() && numbers.size() < BatchChoices::kMaxNumbers; at += kNumberWidth) {
        unsigned value = 0;
        size_t digits = 0;
        while (digits < 4 && at + digits < text.size() && text[at + digits] >= '0' && text[at + digits] <= '9')
            value = value * 10 + static_cast<unsigned>(text[at + digits++] - '0');
        if (digits == 0)
            break;
        numbers.push_back(value);
    }
    return numbers;
}

std::string formatBatchNumbers(const std::vector<uint32_t>& numbers)
{
    std::string text;
    for (size_t i = 0; i < numbers.size() && i < BatchChoices::kMaxNumbers; ++i) {
        char number[16];
        // The remainder keeps each number at four digits, so the field width the parser steps by
        // holds: 12345 becomes "2345,".
        std::snprintf(number, sizeof number, "%04u,", numbers[i] % 10000);
        text += number;
    }
    return text;
}

std::string cutBatchText(const std::string& text)
{
    if (text.size() <= BatchChoices::kMaxText)
        return text;
    // This is the first byte to be dropped; it exists because the text is longer than the limit.
    size_t end = BatchChoices::kMaxText;
    // Back over continuation bytes to the start of the sequence that does not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

bool readBatchProfile(const BatchProfileReader& profile, BatchChoices& choices)
{
    BatchChoices read;
    const char* textKeys[] = {"Selected Settings", "Selected Tests", "Save Folder", "Custom File Name",
                              "Custom Project Name"};
    std::string texts[5];
    for (int i = 0; i < 5; ++i) {
        texts[i] = profile.text(textKeys[i]);
        if (texts[i] == "-")
            return false;
    }
    read.codes = parseBatchNumbers(texts[0]);
    read.tests = parseBatchNumbers(texts[1]);
    // The numbers are formatted again and compared with the start of the text, so a field such as
    // "12," is refused because it would be written "0012,". Text that yields no number at all is
    // refused unless it is empty.
    if (formatBatchNumbers(read.codes) != texts[0].substr(0, read.codes.size() * kNumberWidth) ||
        formatBatchNumbers(read.tests) != texts[1].substr(0, read.tests.size() * kNumberWidth) ||
        (read.codes.empty() && !texts[0].empty()) || (read.tests.empty() && !texts[1].empty()))
        return false;
    read.saveFolder = cutBatchText(texts[2]);
    read.customFileName = cutBatchText(texts[3]);
    read.customProjectName = cutBatchText(texts[4]);
    // The pointers lead into the local copy, so a refused flag leaves the caller's choices as they
    // were.
    const std::pair<const char*, uint8_t*> flags[] = {{"bCustomFileName", &read.customFileNameOn},
                                                      {"bBatchNumberSequence", &read.batchNumberSequence},
                                                      {"bCustomProjectName", &read.customProjectNameOn},
                                                      {"bAppendTestSettings", &read.appendTestSettings}};
    for (const auto& [key, flag] : flags) {
        const int value = profile.number(key);
        if (value != 0 && value != 1)
            return false;
        *flag = static_cast<uint8_t>(value);
    }
    choices = std::move(read);
    return true;
}

// The keys must stay spelled as readBatchProfile asks for them.
std::vector<std::pair<std::string, std::string>> batchProfileTexts(const BatchChoices& choices)
{
    return {{"Selected Settings", formatBatchNumbers(choices.codes)},
            {"Selected Tests", formatBatchNumbers(choices.tests)},
            {"Save Folder", cutBatchText(choices.saveFolder)},
            {"Custom File Name", cutBatchText(choices.customFileName)},
            {"Custom Project Name", cutBatchText(choices.customProjectName)}};
}

std::vector<std::pair<std::string, int>> batchProfileNumbers(const BatchChoices& choices)
{
    return {{"bCustomFileName", choices.customFileNameOn},
            {"bBatchNumberSequence", choices.batchNumberSequence},
            {"bCustomProjectName", choices.customProjectNameOn},
            {"bAppendTestSettings", choices.appendTestSettings}};
}

// Answers the message id of the first failed check, or 0 when all pass.
unsigned checkBatchChoices(const BatchChoices& choices)
{
    if (choices.tests.empty())
        return 61627;
    std::array<unsigned, 6> counts{};
    for (uint32_t code : choices.codes)
        if (const int group = batchGroupOf(code); group >= 0)
            ++counts[static_cast<size_t>(group)];
    // Each group needs a code; with group 2 the first empty one, the answer is 61630.
    for (unsigned g = 0; g < 6; ++g)
        if (counts[g] == 0)
            return 61628 + g;
    if (choices.customFileNameOn && choices.customFileName.empty())
        return 61655;
    if (choices.customFileNameOn && choices.customFileName.find_first_of(kForbiddenInNames) != std::string::npos)
        return 61639;
    if (choices.customProjectNameOn && choices.customProjectName.empty())
        return 61656;
    if (choices.saveFolder.empty())
        return 61657;
    return 0;
}

// With titles off each test counts one second less, before repeating: 5.5 seconds repeated 3 times
// give 13.5. A result not above 0 becomes 0.
double testSeconds(float estimate, bool titlesOff, uint32_t repeatCount)
{
    const float share = (estimate - (titlesOff ? 1.0f : 0.0f)) * static_cast<float>(repeatCount);
    return share > 0.0f ? share : 0.0;
}

std::string estimatedTimeText(double seconds)
{
    // Started minutes count in full: 3601 seconds become 61 minutes, "1h 1min". The cap on the
    // next line keeps the conversion within the range of unsigned.
    const double minutes = seconds > 0.0 ? std::ceil(seconds / 60.0) : 0.0;
    const unsigned whole = minutes < 4.0e9 ? static_cast<unsigned>(minutes) : 4000000000u;
    char text[48];
    std::snprintf(text, sizeof text, "%uh %umin", whole / 60, whole % 60);
    return text;
}
