/*
 * Reads typed values from a block of bytes and checks both the values and the position after each
 * success or failure. The tests share kRecord, whose fields take 4 + 4 + 4 + 12 + 4 + 2 = 30
 * bytes. Failed reads raise an exception whose text names the file, the bytes wanted and the
 * offset.
 */
#include "ThrownBy.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_MemoryFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

// int -2, unsigned 0x80000001, float 1.5, vector (1, -2, 0.25), string "ab"
const unsigned char kRecord[] = {
    0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0xC0, 0x3F,
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x80, 0x3E,
    0x02, 0x00, 0x00, 0x00, 'a',  'b',
};

TEST(MemoryFile, ReadsLittleEndianValuesInOrder)
{
    R_MemoryFile file(kRecord, sizeof kRecord, false, "ps.dat");
    int i = 0;
    unsigned u = 0;
    float f = 0;
    M_Vector3Template<float> v;
    std::string s;
    // Order matters, as each read starts where the one before stopped. The string is stored as a
    // 4-byte length followed by its characters, without a terminator.
    file >> i >> u >> f >> v >> s;
    EXPECT_EQ(i, -2);
    EXPECT_EQ(u, 0x80000001u);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(v, (M_Vector3Template<float>{1.0f, -2.0f, 0.25f}));
    EXPECT_EQ(s, "ab");
    // After all the reads the address is still the start of the data, and it equals kRecord
    // because the bytes were borrowed.
    EXPECT_EQ(file.getAddress(), kRecord);
    EXPECT_EQ(file.getSize(), sizeof kRecord);
    EXPECT_STREQ(file.getFilename(), "ps.dat");
}

TEST(MemoryFile, ReadingPastTheEndThrowsAndMovesNothing)
{
    // Every read at offset 26 of 30 bytes that wants more than 4 bytes.
    const std::function<void(R_MemoryFile&)> reads[] = {
        [](R_MemoryFile& f) {
            M_Vector3Template<float> v{9, 9, 9};
            f >> v;
            EXPECT_EQ(v.x, 9.0f);
        },
        [](R_MemoryFile& f) {
            char buffer[5];
            f.read(buffer, sizeof buffer);
        },
        [](R_MemoryFile& f) {
            // A bounds check that adds offset and size would wrap here: 26 + SIZE_MAX gives 25,
            // which looks like it fits in 30. The size has to be compared with what is left.
            char buffer[1];
            f.read(buffer, SIZE_MAX);
        },
    };
    for (const auto& read : reads) {
        // Each read gets its own file, so one failure cannot shift the start of the next case.
        R_MemoryFile file(kRecord, sizeof kRecord, false, "ps.dat");
        char skip[26];
        file.read(skip, sizeof skip);
        EXPECT_NE(thrownBy([&] { read(file); }).find("Read past the end of ps.dat"), std::string::npos);
        // Offsets 26 to 29 hold the upper half of the string length and then 'a' and 'b', that is
        // 00 00 61 62, which reads as 0x62610000 in little-endian order.
        unsigned last = 0;
        file >> last;
        EXPECT_EQ(last, 0x62610000u) << "the failed read left the position where it was";
        EXPECT_EQ(thrownBy([&] { file >> last; }), "Read past the end of ps.dat: 4 bytes wanted at offset 30 of 30");
    }

    // A string whose length runs past the end is refused before anything is allocated.
    const unsigned char hostile[] = {0xFF, 0xFF, 0xFF, 0x7F, 'x'};
    // The length field says 2147483647. The 4 bytes of the field itself are added in the error,
    // giving 2147483651, and the offset is reported as 0, where the string began.
    R_MemoryFile file(hostile, sizeof hostile, true);
    std::string s = "kept";
    EXPECT_EQ(thrownBy([&] { file >> s; }), "Read past the end of a memory file: 2147483651 bytes wanted at offset 0 of 5");
    EXPECT_EQ(s, "kept");
}

TEST(MemoryFile, CopiesOrBorrowsGivenBytesAndLoadsFilesByName)
{
    unsigned char bytes[] = {1, 0, 0, 0};
    R_MemoryFile copy(bytes, sizeof bytes, true);
    R_MemoryFile view(bytes, sizeof bytes, false);
    // Changing the source after construction tells the two modes apart: the copy still holds 1,
    // the view sees 2. A borrowed buffer must therefore outlive its file object.
    bytes[0] = 2;
    unsigned a = 0, b = 0;
    copy >> a;
    view >> b;
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_NE(copy.getAddress(), bytes);
    EXPECT_STREQ(copy.getFilename(), "");

    char folder[] = "/tmp/qz-memoryfile-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string name = std::string(folder) + "/spark.ps";
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // the file is loaded.
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(kRecord), sizeof kRecord);
    R_MemoryFile loaded(name.c_str());
    EXPECT_EQ(loaded.getSize(), sizeof kRecord);
    EXPECT_EQ(loaded.getFilename(), name);
    int i = 0;
    loaded >> i;
    EXPECT_EQ(i, -2);
    // rfind with position 0 tests for a prefix only, as the rest of the message may vary with the
    // random folder name.
    EXPECT_EQ(thrownBy([&] { R_MemoryFile missing((std::string(folder) + "/none.ps").c_str()); }).rfind("Could not find file", 0), 0u);
    std::filesystem::remove_all(folder);
}

}
