/*
 * Checks the reader for VUE keyframe text and the binary VFT cache kept beside it. A small 3DS
 * scene is built in memory first, because the reader ties transform and light names to that
 * scene's meshes and lights. From there the tests follow the data: text to sorted tracks with
 * shared values, tracks to cache bytes and back, and finally readVUE choosing between text and
 * cache on disk. The two removal options take part in the cache check, so a cache must be read
 * with the same pair it was written with.
 */
#include "SceneFixtures.h"
#include "Writer3DS.h"
#include "WriterVUE.h"

#include <scene/keyframe/VUEData.h>

#include <yr_core/R_File.h>

#include <gtest/gtest.h>

#include <utime.h>

#include <cstdio>
#include <cstring>

using namespace KF;

namespace {

std::unique_ptr<stVUEData> parse(const st3DSScene& scene, const std::string& text, int trOnly = 0,
                                 int removeLights = 0, int removeCamera = 0)
{
    return parseVUE(scene, text.data(), text.size(), "lap.vue", trOnly, removeLights, removeCamera);
}

// The mesh and light names must agree with those in threeFrames, since the tests expect the
// keyframe data to point at these very scene objects.
std::unique_ptr<st3DSScene> boxScene()
{
    const std::vector<uint8_t> bytes = write3DS(boxModel(), {{"Omni01", {0, 0, 0}, 1, 1, 1}});
    return parse3DS(bytes.data(), bytes.size(), "box.3ds");
}

// Three frames of "Lid" then "Box" (reverse order), a light and a camera; Box holds one pose.
std::vector<VueFrame> threeFrames()
{
    std::vector<VueFrame> frames(3);
    for (int f = 0; f < 3; ++f) {
        VueFrame& frame = frames[static_cast<size_t>(f)];
        M_Matrix3Template<float> turn;
        // Frame 0 keeps the default matrix, the same one Box has in every frame. The count of
        // stored rotations below relies on that.
        if (f > 0)
            turn.setRotationZ(0.5f * static_cast<float>(f));
        frame.transforms.push_back({"Lid", turn, {0, 0, static_cast<float>(f)}});
        frame.transforms.push_back({"Box", M_Matrix3Template<float>(), {1, 2, 0.5f}});
        frame.lights.push_back({"Omni01", {5, 5, 5}, 1.0f, 0.5f, 0.25f});
        frame.hasCamera = true;
        frame.camera = {{0, -10, 2}, {0, 0, 0}, 0, 35};
    }
    return frames;
}

std::string name(const NameField& field)
{
    return field.data();
}

} // namespace

TEST(ReaderVUE, SortsObjectsByNameInternsValuesAndKeepsTracks)
{
    auto scene = boxScene();
    // Arguments after the text stay at 0 here, so lights and camera are both kept. Numbering
    // starts at frame 10, yet tracks are indexed from 0.
    auto data = parse(*scene, writeVUE(threeFrames(), 10));
    EXPECT_EQ(data->version, 201);
    EXPECT_EQ(data->firstFrame, 10);
    EXPECT_EQ(data->frameCount, 3);
    ASSERT_EQ(data->transformCount(), 2);
    EXPECT_EQ(name(data->transformNames[0]), "Box");
    EXPECT_EQ(name(data->transformNames[1]), "Lid");
    // Name, mesh and track of an object share one index, so sorting by name has to move them
    // together.
    EXPECT_EQ(data->transformMeshes[0], scene->meshes[0].get());
    // The first line of every frame (Lid) fills the track of the name that sorts second.
    EXPECT_EQ(data->positions[static_cast<size_t>(data->transform(1, 2).position)], Vector3(0, 0, 2));
    EXPECT_EQ(data->positions[static_cast<size_t>(data->transform(0, 1).position)], Vector3(1, 2, 0.5f));
    // Box's one pose and the shared light and camera values are stored once.
    EXPECT_EQ(data->transform(0, 0).rotation, data->transform(0, 2).rotation);
    // Lid turns by 0, 0.5 and 1.0, which gives three rotations; Box uses the same matrix as Lid in
    // frame 0 and adds none.
    EXPECT_EQ(data->rotations.size(), 3u);
    EXPECT_EQ(data->colours.size(), 1u);
    ASSERT_EQ(data->lightCount(), 1);
    EXPECT_EQ(data->lightRecords[0], scene->lights[0].get());
    ASSERT_TRUE(data->hasCamera());
    EXPECT_EQ(data->camera[2].lens, 35.0f);

    auto withoutLightsAndCamera = parse(*scene, writeVUE(threeFrames()), 0, 1, 1);
    EXPECT_EQ(withoutLightsAndCamera->lightCount(), 0);
    EXPECT_FALSE(withoutLightsAndCamera->hasCamera());

    // Swaps y and z in the stored positions, so Lid's (0, 0, 2) in the last frame becomes (0, 2,
    // 0).
    convertKeyframeAxes(*data);
    EXPECT_EQ(data->positions[static_cast<size_t>(data->transform(1, 2).position)], Vector3(0, 2, 0));
}

TEST(ReaderVUE, NumbersFollowTheFilesOwnRoutine)
{
    // Exponents are not understood: in "1e-3" the digits join to 13, the letter adds nothing and
    // the minus negates the whole number, giving -13. Two minus signs cancel out, so "--2" is 2,
    // and an empty field is 0.
    const struct {
        const char* field;
        double value;
    } cases[] = {{"-1.5", -1.5}, {"1e-3", -13}, {"--2", 2}, {"12abc", 12}, {"0.25", 0.25}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(readVUENumber(c.field, std::strlen(c.field)), c.value) << c.field;
}

TEST(ReaderVUE, MalformedFilesAreRefusedWholeWithFileAndLine)
{
    auto scene = boxScene();
    const std::string transform = "transform \"Box\" 1 0 0 0 1 0 0 0 1 0 0 0\r\n";
    std::string many = "frame 0\r\n";
    for (int i = 0; i < 257; ++i)
        many += "transform \"o" + std::to_string(i) + "\" 1 0 0 0 1 0 0 0 1 0 0 0\r\n";
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"VERSION 1\r\n", "VUE Loader: lap.vue has no frame"},
        {transform + "frame 0\r\n", "VUE Loader: lap.vue line 1: data comes before the first frame"},
        {"frame 0\r\nmorph \"Box\" 5 \"Box\" 1 1 0 0 0 1 0 0 0 1 0 0 0\r\n",
         "VUE Loader: lap.vue line 2: a morph count lies outside 1 to 4"},
        {"frame 0\r\n" + transform + "frame 1\r\n" + transform + transform,
         "VUE Loader: lap.vue line 5: frame 1 has more \"transform\" lines than the first frame"},
        {"frame 0\r\n" + transform + transform + "frame 1\r\n" + transform + "frame 2\r\n",
         "VUE Loader: lap.vue line 6: frame 1 lists 1 \"transform\" lines, the first frame 2"},
        {"frame 0\r\ntransform \"Box\" 1 0 0\r\n", "VUE Loader: lap.vue line 2: the line ends before its last field"},
        {many, "VUE Loader: lap.vue line 258: more than 256 transform objects"},
        {"frame 0\r\ncamera 0 0 0 1 0 0 0 35\r\ncamera 0 0 0 1 0 0 0 35\r\n",
         "VUE Loader: lap.vue line 3: a frame has more than one camera line"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thrownBy([&] { parse(*scene, c.text); }), c.message);

    // A name longer than its field is cut to 23 characters (and so names no mesh of the file).
    auto cut = parse(*scene, "frame 0\r\ntransform \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\" 1 0 0 0 1 0 0 0 1 0 0 0\r\n");
    // W is the 23rd letter; the cut name still ends with a terminator.
    EXPECT_STREQ(cut->transformNames[0].data(), "ABCDEFGHIJKLMNOPQRSTUVW");
    EXPECT_EQ(cut->transformMeshes[0], nullptr);
}

TEST(ReaderVUE, CacheWrittenWithTrOnlyReadsBackIdentical)
{
    auto scene = boxScene();
    auto data = parse(*scene, writeVUE(threeFrames()), 1, 1, 0);
    // The last two arguments are the removal options and must repeat those given to parse above,
    // because they are stored with the data and compared when decoding.
    const std::vector<uint8_t> bytes = encodeVFT(*data, 1, 0);
    auto back = decodeVFT(*scene, bytes.data(), bytes.size(), "lap.vft", 1, 0);
    // Encoding the decoded data again compares the whole content byte by byte, without naming each
    // field.
    EXPECT_EQ(encodeVFT(*back, 1, 0), bytes);
    // Mesh pointers cannot come from the cache bytes, so decoding has to find the same meshes in
    // the scene again.
    EXPECT_EQ(back->transformMeshes, data->transformMeshes);
    EXPECT_EQ(back->cameraFlag, 1);

    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    // Two object names of 24 bytes each lie between offset 48 and the first track record. Index 99
    // is far beyond the three stored rotations.
    const std::vector<uint8_t> badIndex = patched(bytes, 48 + 2 * 24, 99);  // Box's first rotation
    const struct {
        std::vector<uint8_t> bytes;
        int removeLights, removeCamera;
        const char* message;
    } refused[] = {
        {patched(bytes, 0, 0x10009), 1, 0, "VUE Loader: VFT file \"lap.vft\" version too old"},
        {bytes, 1, 1, "VUE Loader: VFT file \"lap.vft\" options changed"},
        {bytes, 0, 0, "VUE Loader: VFT file \"lap.vft\" options changed"},
        {longer, 1, 0, "VUE Loader: VFT file \"lap.vft\" corrupted"},
        {badIndex, 1, 0, "VUE Loader: VFT file \"lap.vft\" corrupted"},
        {patched(bytes, 32, 257), 1, 0, "VUE Loader: VFT file \"lap.vft\" corrupted"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(thrownBy([&] { decodeVFT(*scene, c.bytes.data(), c.bytes.size(), "lap.vft", c.removeLights, c.removeCamera); }),
                  c.message);
    // Unlike the skin format, the cache has no optional tail, so every shorter length has to be
    // refused.
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_NE(thrownBy([&] { decodeVFT(*scene, bytes.data(), length, "lap.vft", 1, 0); }), "(nothing thrown)");
}

TEST(ReaderVUE, CacheBesideTheFileIsUsedWhileCurrentAndRebuiltOtherwise)
{
    // The reader gets bare file names, which have to resolve inside this folder, so it must exist
    // before the first read.
    TempFolder folder;
    auto scene = boxScene();
    EXPECT_EQ(thrownBy([&] { readVUE(*scene, "lap.vue", 1, 1, 1); }),
              "VUE Loader: Can't find neither VUE file\n\"lap.vue\" nor VFT file \"lap.vft\".");

    folder.write("lap.vue", writeVUE(threeFrames()));
    auto first = readVUE(*scene, "lap.vue", 1, 1, 1);
    ASSERT_TRUE(File->exists("lap.vft"));
    EXPECT_EQ(first->frameCount, 3);

    // With the text gone the cache alone serves.
    const std::string vue = folder.path() + "/lap.vue";
    std::remove(vue.c_str());
    EXPECT_EQ(readVUE(*scene, "lap.vue", 1, 1, 1)->frameCount, 3);

    // Other options: the cache is deleted and the text read again (here: missing, so it throws).
    EXPECT_NE(thrownBy([&] { readVUE(*scene, "lap.vue", 1, 0, 1); }), "(nothing thrown)");
    EXPECT_FALSE(File->exists("lap.vft"));

    // A text newer than its cache is read again and the cache rewritten.
    std::vector<VueFrame> two = threeFrames();
    // The frame count tells which source was used: 3 from the old cache, 2 from the new text.
    two.pop_back();
    folder.write("lap.vue", writeVUE(threeFrames()));
    readVUE(*scene, "lap.vue", 1, 1, 1);
    folder.write("lap.vue", writeVUE(two));
    // Two writes in quick succession can carry the same time stamp, so the text is given one
    // clearly later than its cache.
    const struct utimbuf later{2000000000, 2000000000};
    utime(vue.c_str(), &later);
    EXPECT_EQ(readVUE(*scene, "lap.vue", 1, 1, 1)->frameCount, 2);
    // Reads the cache directly, which proves that the new text was also written back and not just
    // parsed.
    auto cached = readVFT(*scene, "lap.vft", 1, 1);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->frameCount, 2);

    // Without trOnly the cache is neither read nor written.
    std::remove((folder.path() + "/lap.vft").c_str());
    readVUE(*scene, "lap.vue", 0, 1, 1);
    EXPECT_FALSE(File->exists("lap.vft"));
}
