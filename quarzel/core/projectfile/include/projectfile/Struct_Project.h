#pragma once
// The project description.

#include "projectfile/RecordFrame.h"

#include <string>

class Struct_Project final : public RecordFrame {
public:
    static constexpr uint32_t kCurrentVersion = 7;

    std::string name;
    std::string comments;
    uint32_t reservedWord1 = 0;
    uint32_t buildNumber = 0;  // build of the program that created the project
    double runDate = 0.0;      // OLE date: days since 30 December 1899, fraction = time of day
    uint32_t flags = 0;        // Tallyview's marks: bit 0 hidden, bit 2 submitted
    uint32_t databaseId = 0;   // from version 3
    uint32_t reservedWord2 = 0;    // from version 4
    std::string reservedText1;     // from version 4
    uint32_t reservedWord3 = 0;    // from version 5
    std::string reservedText2;     // from version 5
    std::string reservedText3;     // from version 5
    uint32_t reservedWord4 = 0;    // from version 6
    uint32_t batchFailed = 0;      // from version 7

    Struct_Project() : RecordFrame(kCurrentVersion) {}
    void reset() { resetRecord(*this); }
    void copyFrom(const Struct_Project& other) { copyRecord(*this, other); }

    bool operator==(const Struct_Project&) const = default;

private:
    uint32_t currentVersion() const override { return kCurrentVersion; }
    void readFields(ReadCursor& cursor) override;
    void writeFields(WriteCursor& cursor) override;
    template <class Fields>
    void fields(Fields& io);
};
