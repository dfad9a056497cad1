#pragma once
// The choices of a batch run as the wizard keeps them: the setting codes (six groups by range),
// the tests, the save folder and the naming. They live in the profile section "Batch Run"
// between runs; a damaged section gives the defaults for every choice. Also the running-time
// estimate the test selection and the wizard show. Free of Qt, so the fuzzing build takes it.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The group of a setting code: 0 platform (2, 3), 1 resolution (101..106), 2 colour depth
// (201, 202), 3 z-buffer (301..303), 4 frame buffer (401..403), 5 CPU (501..504); -1 for none.
int batchGroupOf(uint32_t code);
constexpr unsigned kBatchAllCombinations = 864;

struct BatchChoices {
    static constexpr size_t kMaxNumbers = 64;
    static constexpr size_t kMaxText = 1024;

    std::vector<uint32_t> codes;
    std::vector<uint32_t> tests;
    std::string saveFolder;
    std::string customFileName;
    std::string customProjectName;
    uint8_t customFileNameOn = 0;
    uint8_t batchNumberSequence = 0;
    uint8_t customProjectNameOn = 0;
    uint8_t appendTestSettings = 1;

    // The product of the six group counts (0 when a group is empty).
    unsigned runs() const;
    bool hasTest(uint32_t id) const;
};

// The profile section as read: a text entry ("" default) and an integer entry (-1 default).
struct BatchProfileReader {
    std::function<std::string(const char* key)> text;
    std::function<int(const char* key)> number;
};

// The stored choices; false (and choices untouched) when the section is damaged or partial: a
// text "-" (missing), a flag other than 0 or 1, or a list that is not "%04u," numbers.
bool readBatchProfile(const BatchProfileReader& profile, BatchChoices& choices);
// The section's entries: the two lists as "%04u," per number, the three texts, the four flags.
std::vector<std::pair<std::string, std::string>> batchProfileTexts(const BatchChoices& choices);
std::vector<std::pair<std::string, int>> batchProfileNumbers(const BatchChoices& choices);

// "0101,0203," -> {101, 203}: one number per five characters, at most 64, stopping at the first
// that cannot be read.
std::vector<uint32_t> parseBatchNumbers(const std::string& text);
std::string formatBatchNumbers(const std::vector<uint32_t>& numbers);
// The text cut to at most kMaxText bytes without splitting a UTF-8 sequence.
std::string cutBatchText(const std::string& text);

// The first rule the choices break, as its message id (61627 ... 61657); 0 when they pass.
unsigned checkBatchChoices(const BatchChoices& choices);

// "%uh %umin" of a running time: the whole minutes rounded up, then split into hours.
std::string estimatedTimeText(double seconds);
// One test's share: its estimate less the title screen's second when titles are off, times the
// repeat count; never below 0.
double testSeconds(float estimate, bool titlesOff, uint32_t repeatCount);
