/*
 * Tests the records one at a time, below the file header and the CRCs, by writing them to plain
 * buffers, editing the bytes and reading them back. `written` and `readWhole` are the two halves
 * of that path, and `u32At` and `setU32` reach the version at offset 0 and the length at offset 4
 * that start each record. Most care goes to versions: a newer record must keep what this program
 * doesn't know, and an older one must leave alone the fields it lacks. The rest covers counts,
 * copying, resetting and emptiness.
 */
#include "ProjectFixtures.h"

#include "projectfile/FieldCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {
// The record can't be const because writing updates it: it takes on the current version and the
// length just written.
template <class Record>
std::vector<uint8_t> written(Record& record)
{
    std::vector<uint8_t> buffer(65536);
    WriteCursor cursor(buffer.data(), buffer.size());
    record.write(cursor);
    EXPECT_FALSE(cursor.failed());
    buffer.resize(cursor.position());
    return buffer;
}

uint32_t u32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value;
    // Copied bytewise because texts of any length come before the numbers, so an offset need not
    // be aligned for a uint32_t.
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

void setU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

// Reads `bytes` into `record`; true when the whole image was taken and the cursor is sound.
template <class Record>
bool readWhole(Record& record, const std::vector<uint8_t>& bytes)
{
    ReadCursor cursor(bytes.data(), bytes.size());
    record.read(cursor);
    // The position is compared too, since a reader that stops early leaves a sound cursor behind.
    return !cursor.failed() && cursor.position() == bytes.size();
}

// Declared without a body, so a record type that has no specialization below fails to link instead
// of picking something wrong.
template <class Record>
Record& pick(File_Project& set);
template <>
Struct_Project& pick(File_Project& set) { return set.project; }
template <>
Struct_Template& pick(File_Project& set) { return set.templateFile.settings; }
template <>
Struct_Results& pick(File_Project& set) { return set.results; }
template <>
Struct_3DAcc& pick(File_Project& set) { return set.systemInfo.externalAcceleratorInfo; }
template <>
Struct_SystemInfo& pick(File_Project& set) { return set.systemInfo; }
}

template <class Record>
class EveryRecord : public testing::Test {};
using RecordTypes = testing::Types<Struct_Project, Struct_Template, Struct_Results, Struct_3DAcc,
                                   Struct_SystemInfo>;
// Runs the version test once per record type, so a record added to the format gets that coverage
// by joining the list above.
TYPED_TEST_SUITE(EveryRecord, RecordTypes);

TYPED_TEST(EveryRecord, NewerVersionKeepsItsUnknownFieldsAndWritesThemBackUnderTheCurrentVersion)
{
    File_Project set = sampleProject();
    TypeParam& original = pick<TypeParam>(set);
    const std::vector<uint8_t> current = written(original);
    // Taken after `written`, which has moved the record to the current version.
    const uint32_t currentVersion = original.version;

    // Version current + 3 wrote 12 bytes behind the fields this program knows.
    const std::vector<uint8_t> extra = {0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5,
                                        0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB};
    std::vector<uint8_t> newer = current;
    newer.insert(newer.end(), extra.begin(), extra.end());
    setU32(newer, 0, currentVersion + 3);
    // The length has to grow with the 12 added bytes, because it is what tells the reader where
    // the unknown part ends.
    setU32(newer, 4, u32At(current, 4) + 12);

    TypeParam read;
    ASSERT_TRUE(readWhole(read, newer));
    EXPECT_EQ(read.version, currentVersion + 3);
    EXPECT_EQ(read.extraBytes, extra);
    // Version, length and extra bytes are meant to differ, so they are levelled in a copy and the
    // comparison rests on the known fields alone.
    TypeParam known = read;
    known.version = original.version;
    known.length = original.length;
    known.extraBytes.clear();
    EXPECT_EQ(known, original) << "every known field read";

    // Only the version goes back. The length still counts the 12 extra bytes, since they are
    // written again behind the known fields.
    std::vector<uint8_t> expected = newer;
    setU32(expected, 0, currentVersion);
    EXPECT_EQ(written(read), expected);
    EXPECT_EQ(read.version, currentVersion);
    EXPECT_EQ(read.length, u32At(current, 4) + 12);
}

TEST(OlderRecords, FieldsTheStoredVersionLacksKeepTheirValues)
{
    // Every version-dependent field sits at the end of its record, so an older record is the
    // current one cut short, with its own version and length.
    const auto older = [](auto record, uint32_t version, size_t droppedBytes) {
        // `record` is a copy, so writing it doesn't alter the sample. The new length leaves out
        // the 8 bytes of version and length.
        std::vector<uint8_t> bytes = written(record);
        bytes.resize(bytes.size() - droppedBytes);
        setU32(bytes, 0, version);
        setU32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
        return bytes;
    };
    File_Project sample = sampleProject();
    // An empty text is a single NUL, which makes the size of the part cut off below independent of
    // the sample's texts.
    sample.project.reservedText1.clear();
    sample.project.reservedText2.clear();
    sample.project.reservedText3.clear();

    Struct_Project project;
    // Values set before the read show that fields absent from version 2 are left alone, not
    // zeroed.
    project.databaseId = 91;
    project.batchFailed = 92;
    ASSERT_TRUE(readWhole(project, older(sample.project, 2, 23)));
    EXPECT_EQ(project.version, 2u);
    EXPECT_EQ(project.name, sample.project.name);
    EXPECT_EQ(project.flags, sample.project.flags);
    EXPECT_EQ(project.databaseId, 91u);
    EXPECT_EQ(project.batchFailed, 92u);
    EXPECT_TRUE(project.extraBytes.empty());
    // Saving an old record upgrades it: all current fields are written, including the two that
    // kept their earlier values.
    EXPECT_EQ(written(project).size(), written(sample.project).size()) << "written whole again";
    EXPECT_EQ(project.version, 7u);

    Struct_Template settings;
    settings.cpuOptimization = 93;
    ASSERT_TRUE(readWhole(settings, older(sample.templateFile.settings, 14, 4)));
    EXPECT_EQ(settings.selectedTests, sample.templateFile.settings.selectedTests);
    EXPECT_EQ(settings.cpuOptimization, 93u);

    Struct_Results results;
    results.bumpRates[0].value = 94;
    // The 16 bytes dropped are the four bump rates at the end, 4 bytes each.
    ASSERT_TRUE(readWhole(results, older(sample.results, 8, 16)));
    EXPECT_EQ(results.rasterScore, sample.results.rasterScore);
    EXPECT_EQ(results.pictures2, sample.results.pictures2);
    EXPECT_EQ(results.bumpRates[0].value, 94.0f);

    Struct_Results noPictures = sample.results;
    // Picture names vary in length. With both counts zero, the part that version 6 lacks has a
    // fixed size: two counts, the raster score and 16 bytes of bump rates, 28 bytes in all.
    noPictures.pictureCount1 = noPictures.pictureCount2 = 0;
    Struct_Results version6;
    version6.pictureCount1 = 3;
    version6.rasterScore.value = 95;
    ASSERT_TRUE(readWhole(version6, older(noPictures, 6, 4 + 4 + 4 + 16)));
    EXPECT_EQ(version6.overallScore, sample.results.overallScore);
    // The preset count stays at 3 although no names were read, because version 6 stores no count
    // to replace it.
    EXPECT_EQ(version6.pictureCount1, 3u);
    EXPECT_EQ(version6.rasterScore.value, 95.0f);

    Struct_3DAcc accelerator;
    accelerator.missingCapabilities = 96;
    ASSERT_TRUE(readWhole(accelerator, older(sample.systemInfo.onBoardAccelerator, 8, 8)));
    EXPECT_EQ(accelerator.textureFormatAlphaBits, sample.systemInfo.onBoardAccelerator.textureFormatAlphaBits);
    EXPECT_EQ(accelerator.missingCapabilities, 96u);
}

TEST(OlderRecords, VersionZeroReadsWhatItsRecordRulesSay)
{
    File_Project sample = sampleProject();
    const auto withVersion = [](std::vector<uint8_t> bytes, size_t recordAt, uint32_t version) {
        setU32(bytes, recordAt, version);
        return bytes;
    };

    // No field of the system information depends on its version: all of it is read, the
    // accelerators with their own framing, and written back as it was under the current version.
    const std::vector<uint8_t> info = written(sample.systemInfo);
    Struct_SystemInfo infoRead;
    ASSERT_TRUE(readWhole(infoRead, withVersion(info, 0, 0)));
    EXPECT_EQ(infoRead.version, 0u);
    EXPECT_TRUE(infoRead.extraBytes.empty());
    // Only the version needs levelling here, as the length in the file was not changed.
    infoRead.version = sample.systemInfo.version;
    EXPECT_EQ(infoRead, sample.systemInfo);
    EXPECT_EQ(written(infoRead), info);

    // Every row of an accelerator is from version 1: at version 0 nothing is read, fixed tables
    // included, and the whole body is kept as extra bytes behind the fields it had.
    const std::vector<uint8_t> accelerator = written(sample.systemInfo.onBoardAccelerator);
    const std::vector<uint8_t> body(accelerator.begin() + 8, accelerator.end());
    Struct_3DAcc previous;
    // One value near the start, one in a table and one in the last slot of another, so a partial
    // read of the body would show.
    previous.present = 71;
    previous.modeWidths[0] = 72;
    previous.textureFormatAlphaBits[15] = 73;
    Struct_3DAcc acceleratorRead = previous;
    ASSERT_TRUE(readWhole(acceleratorRead, withVersion(accelerator, 0, 0)));
    // The stored length still frames the record, so the reader can take the whole body without
    // understanding any of it.
    EXPECT_EQ(acceleratorRead.extraBytes, body);
    acceleratorRead.extraBytes.clear();
    acceleratorRead.version = previous.version;
    acceleratorRead.length = previous.length;
    EXPECT_EQ(acceleratorRead, previous) << "every field keeps its value";

    // The same record inside a current system-information record, and written back.
    const size_t onBoardAt = static_cast<size_t>(
        std::search(info.begin(), info.end(), accelerator.begin(), accelerator.end()) - info.begin());
    ASSERT_LT(onBoardAt, info.size());
    Struct_SystemInfo embedding;
    embedding.onBoardAccelerator = previous;
    ASSERT_TRUE(readWhole(embedding, withVersion(info, onBoardAt, 0)));
    EXPECT_EQ(embedding.onBoardAccelerator.extraBytes, body);
    EXPECT_EQ(embedding.onBoardAccelerator.present, 71u);
    // The inner record's length carries the reader over its unread body, so what follows is still
    // found in its place.
    EXPECT_EQ(embedding.externalAcceleratorInfo, sample.systemInfo.externalAcceleratorInfo);
    EXPECT_EQ(embedding.desktopBits, sample.systemInfo.desktopBits) << "read from behind the accelerators";
    Struct_SystemInfo again;
    // Written back, the accelerator has a full set of fields from memory and then the old body as
    // extra bytes. It is longer than before, and the outer record has to allow for that.
    ASSERT_TRUE(readWhole(again, written(embedding)));
    EXPECT_EQ(again.onBoardAccelerator.version, Struct_3DAcc::kCurrentVersion);
    EXPECT_EQ(again.onBoardAccelerator.extraBytes, body);
    EXPECT_EQ(again.onBoardAccelerator.modeWidths[0], 72u);
}

TEST(Records, CountedListsStoreTheirCountAndFixedTablesAreStoredWhole)
{
    Struct_Template none, three;
    three.selectedCount = 3;
    // Only the counted entries are stored, 4 bytes each, so three of them add 12 bytes.
    EXPECT_EQ(written(three).size() - written(none).size(), 3 * 4u);

    Struct_Results pictures;
    pictures.pictureCount2 = 1;
    pictures.pictures2[0] = "a";
    pictures.thumbnails2[0] = "bc";
    pictures.pictures2[1] = "not listed";
    Struct_Results noPictures;
    // "a" and "bc" take 2 and 3 bytes with their NULs. The second picture name lies beyond the
    // count and adds nothing.
    EXPECT_EQ(written(pictures).size() - written(noPictures).size(), 2 + 3u);

    Struct_3DAcc twoModes, allModes;
    twoModes.modeCount = 2;
    allModes.modeCount = 64;
    // These tables are written in full whatever their count, so the records are equally long with
    // 2 or 64 modes.
    EXPECT_EQ(written(twoModes).size(), written(allModes).size());
}

TEST(Records, AcceleratorTableCountsAboveTheirTablesAreRefused)
{
    Struct_3DAcc sample = sampleProject().systemInfo.onBoardAccelerator;
    const std::vector<uint8_t> bytes = written(sample);
    const size_t texts = sample.acceleratorName.size() + sample.driverName.size() +
                         sample.driverVersion.size() + 3;
    // Behind the 8 bytes of version and length come one four-byte field, the three texts with
    // their NULs, and eight more four-byte fields. Each later count follows a whole table: 64
    // modes of three values take 768 bytes, and 16 Z formats of two values take 128.
    const size_t modeCount = 8 + 4 + texts + 8 * 4;
    const size_t zFormatCount = modeCount + 4 + 64 * 3 * 4;
    const size_t textureFormatCount = zFormatCount + 4 + 16 * 2 * 4;
    // Confirms the offsets worked out above. If the layout changes, the test stops here and
    // doesn't edit the wrong bytes.
    ASSERT_EQ(u32At(bytes, modeCount), sample.modeCount);
    ASSERT_EQ(u32At(bytes, zFormatCount), sample.zFormatCount);
    ASSERT_EQ(u32At(bytes, textureFormatCount), sample.textureFormatCount);

    const struct {
        size_t offset;
        uint32_t count;
        bool accepted;
    } cases[] = {
        {modeCount, 64, true},          {modeCount, 65, false},
        {zFormatCount, 16, true},       {zFormatCount, 17, false},
        {textureFormatCount, 16, true}, {textureFormatCount, 0xFFFFFFFF, false},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> changed = bytes;
        // Changing a count moves nothing behind it, because the tables have a fixed size. A count
        // equal to the table's size is therefore still read to the end.
        setU32(changed, c.offset, c.count);
        Struct_3DAcc read;
        EXPECT_EQ(readWhole(read, changed), c.accepted) << c.offset << " " << c.count;
    }
}

TEST(Records, CopyFromTakesFieldsAndExtraBytesButKeepsVersionAndLength)
{
    File_Project source = sampleProject();
    source.project.version = 10;
    source.project.length = 500;
    source.project.extraBytes = {1, 2, 3};
    source.systemInfo.onBoardAccelerator.extraBytes = {4};

    File_Project target;
    // Differs from the source's 500, so a copied length would show.
    target.project.length = 7;
    target.copyFrom(source);
    EXPECT_EQ(target.project.version, 7u);
    EXPECT_EQ(target.project.length, 7u);
    EXPECT_EQ(target.project.name, source.project.name);
    EXPECT_EQ(target.project.extraBytes, source.project.extraBytes);
    EXPECT_EQ(target.templateFile, source.templateFile);
    EXPECT_EQ(target.results, source.results);
    // Equality includes the byte placed in the nested accelerator's extra bytes, so the copy has
    // to reach the inner records as well.
    EXPECT_EQ(target.systemInfo, source.systemInfo);
}

TEST(Records, ResetClearsFieldsAndKeepsVersionsAndTypeNumbers)
{
    File_Project set = sampleProject();
    set.project.version = 3;
    set.results.extraBytes = {1};
    set.header.title = "x";
    // Kept from before the reset, which must not touch the accelerators.
    const Struct_3DAcc accelerator = set.systemInfo.onBoardAccelerator;
    set.reset();

    EXPECT_EQ(set.header, Struct_FileHeader());
    EXPECT_EQ(set.project.version, 3u);
    // The version survived the reset as 3, so it is levelled before the comparison with a fresh
    // record.
    set.project.version = Struct_Project::kCurrentVersion;
    EXPECT_EQ(set.project, Struct_Project());
    EXPECT_EQ(set.templateFile.settings, Struct_Template());
    EXPECT_EQ(set.results, Struct_Results());
    EXPECT_EQ(set.results.bumpRates[3].type, 4u);
    EXPECT_EQ(set.results.rasterScore.type, 11u);
    EXPECT_TRUE(set.systemInfo.biosVersion.empty());
    EXPECT_EQ(set.systemInfo.totalMemory.type, 8u);
    EXPECT_EQ(set.systemInfo.onBoardAccelerator, accelerator) << "the accelerators keep theirs";
}

TEST(Records, ResultsAreEmptyOnlyWithoutAmountsAndPictures)
{
    Struct_Results results;
    // Naming an accelerator isn't a result, so it doesn't make the record count as filled.
    results.externalAccelerator = 1;
    EXPECT_TRUE(results.isEmpty());

    // One change for each group of amounts and for both picture counts, some in later slots of an
    // array. The value -3 shows that any amount other than zero counts, not just positive ones.
    const std::function<void(Struct_Results&)> changes[] = {
        [](Struct_Results& r) { r.polygonRates[0].value = 1; },
        [](Struct_Results& r) { r.game2Max.value = 1; },
        [](Struct_Results& r) { r.textureRates[4].value = -3; },
        [](Struct_Results& r) { r.overallScore.value = 1; },
        [](Struct_Results& r) { r.rasterScore.value = 1; },
        [](Struct_Results& r) { r.bumpRates[3].value = 1; },
        [](Struct_Results& r) { r.pictureCount1 = 1; },
        [](Struct_Results& r) { r.pictureCount2 = 1; },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        Struct_Results changed;
        changes[i](changed);
        EXPECT_FALSE(changed.isEmpty()) << i;
    }
}
