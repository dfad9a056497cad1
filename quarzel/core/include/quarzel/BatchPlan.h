#pragma once
// The pure half of a batch run: how the chosen setting codes combine (a six-wheel odometer),
// what each code sets in the template, and how a combination's project and file are named.

#include "projectfile/Struct_Template.h"

#include <cstdint>
#include <string>

inline constexpr unsigned kBatchGroupCount = 6;
enum BatchGroupIndex : unsigned { BatchPlatform, BatchResolution, BatchColour, BatchZBuffer, BatchBuffers, BatchCpu };

enum class OdometerTurn {
    Finished,     // every combination was used; all indices are 0 again
    Carried,      // a wheel ran over into the one before it
    Combination,  // the codes at the indices form the next combination to run
};

// One pass of the odometer over groups {index, count} (group 0 the outermost wheel). The
// caller runs the combination it is given and then advances the innermost index itself, so a
// combination that fails to set up is passed over like one that ran.
template <class Group>
OdometerTurn turnOdometer(Group* groups)
{
    if (groups[0].index >= groups[0].count) {
        groups[0].index = 0;
        return OdometerTurn::Finished;
    }
    for (unsigned g = 1; g < kBatchGroupCount; ++g) {
        if (groups[g].index >= groups[g].count) {
            groups[g].index = 0;
            ++groups[g - 1].index;
            return OdometerTurn::Carried;
        }
    }
    return OdometerTurn::Combination;
}

// The template fields of a resolution (101..106), colour (201, 202), frame-buffer (401..403)
// or CPU optimisation (501..504) code; other codes change nothing.
void applyBatchCode(uint32_t code, Struct_Template& settings);
// Depth of a z-buffer code (301..303); 0 for any other code.
unsigned zBitsOfBatchCode(uint32_t code);

struct BatchNaming {
    std::string saveFolder;
    std::string customFileName;
    std::string customProjectName;
    bool useCustomFileName = false;
    bool numberSequence = false;  // files numbered only, without the settings text
    bool useCustomProjectName = false;
    bool appendSettings = false;  // the settings text behind the project name
};

// "1024x768x16 Z16 DB Intel(r) Pentium(r) III".
std::string batchSettingsText(const Struct_Template& settings);
std::string batchProjectName(const BatchNaming& naming, const std::string& acceleratorName,
                             const std::string& settingsText, bool failed);
// The save folder (as given) followed by a file name made of the custom name or the
// accelerator name, the run number, the settings text and " Error" as chosen, and ".qzp".
// Only the generated name is cleaned: characters that would name another folder or are not
// allowed in file names on every system the projects travel to become blanks.
std::string batchFileName(const BatchNaming& naming, const std::string& acceleratorName, unsigned runNumber,
                          const std::string& settingsText, bool failed);
