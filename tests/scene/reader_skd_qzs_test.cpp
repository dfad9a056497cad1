/*
 * Checks the SKD skin reader and the QZS library reader on bytes that writer helpers build in
 * memory. Good bytes go through parseSkin or parseLibrary and the resulting structures are
 * compared with the sample; damaged bytes go through thrownBy, whose returned text must match the
 * expected message with its file name and offset. The expected offsets and cut points belong to
 * the exact bytes of the samples, so a longer name or one more record there moves them.
 */
#include "SceneFixtures.h"
#include "WriterQZS.h"
#include "WriterSKD.h"

#include <scene/keyframe/QZSLibrary.h>
#include <scene/keyframe/SkinData.h>

#include <gtest/gtest.h>

using namespace KF;

namespace {

// Vertices 0 and 2 each hang on one bone at full weight, while vertex 1 is shared: 0.7 from bone 0
// and 0.3 from bone 1, which add up to 1. Records read vertex, bone, weight.
SkdFile twoBoneSkin(bool offsets)
{
    SkdFile file;
    file.skinNames = {"Body"};
    file.boneNames = {"Hip", "Knee"};
    file.oneBone = {{0, 0, 1.0f}, {2, 1, 1.0f}};
    file.initWeight = {{1, 0, 0.7f}};
    file.additionalWeight = {{1, 1, 0.3f}};
    // The offset section may be absent. With it the sample has three vertex offsets, so 2 is the
    // highest vertex index a record may use.
    if (offsets)
        file.offsets = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
    return file;
}

std::unique_ptr<stSkinData> parseSkin(const std::vector<uint8_t>& bytes)
{
    return parseSkinData(bytes.data(), bytes.size(), "body.skd");
}

std::unique_ptr<stQZSLibrary> parseLibrary(const std::vector<uint8_t>& bytes)
{
    return parseQZS(bytes.data(), bytes.size(), "car.qzs");
}

} // namespace

TEST(ReaderSKD, ReadsNamesRecordsAndOffsetsAndSharesThemWithClones)
{
    // The written bytes are a temporary that is gone after this statement, so the parsed skin must
    // not point into them.
    auto skin = parseSkin(writeSKD(twoBoneSkin(true)));
    const stSkinFile& file = *skin->file;
    ASSERT_EQ(file.boneNames.size(), 2u);
    EXPECT_STREQ(file.boneNames[1].data(), "Knee");
    ASSERT_EQ(file.initWeight.size(), 1u);
    EXPECT_EQ(file.initWeight[0].vertex, 1);
    EXPECT_FLOAT_EQ(file.additionalWeight[0].weight, 0.3f);
    EXPECT_TRUE(file.hasOffsets);
    EXPECT_EQ(file.offsets[2], Vector3(0, 2, 0));
    EXPECT_EQ(skin->bones[0], nullptr);

    auto clone = copySkinData(*skin);
    // Compares the pointers, not the contents: a clone refers to the same file data instead of
    // holding a second copy.
    EXPECT_EQ(clone->file, skin->file);

    SkdFile noOneBone = twoBoneSkin(false);
    // A skin in which no vertex hangs on a single bone is valid and reads back as an empty list.
    noOneBone.oneBone.clear();
    EXPECT_TRUE(parseSkin(writeSKD(noOneBone))->file->oneBone.empty());
}

TEST(ReaderSKD, MalformedFilesAreRefusedWholeWithFileAndOffset)
{
    const std::vector<uint8_t> good = writeSKD(twoBoneSkin(true));
    std::vector<uint8_t> extra = good;
    extra.push_back(0);
    SkdFile badBone = twoBoneSkin(false);
    // Two bone names allow indices 0 and 1, so 2 is the first one outside.
    badBone.oneBone[1].bone = 2;
    SkdFile manyBones = twoBoneSkin(false);
    // Hip and Knee stay and 31 entries are added, which makes 33, one above the limit of 32.
    manyBones.boneNames.resize(33, "Bone");
    SkdFile farVertex = twoBoneSkin(true);
    // The error is expected at 0x145, the end of the file, because a vertex index can be judged
    // only after the offsets have been read, and they come last.
    farVertex.oneBone[1].vertex = 3;
    std::vector<uint8_t> badLabel = good;
    badLabel[46] = 's';
    const struct {
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {extra, "KF: Invalid file format in body.skd at 0x145: bytes after the last section"},
        {writeSKD(badBone), "KF: Invalid file format in body.skd at 0xC0: bone index outside the bone names"},
        {writeSKD(manyBones), "KF: Invalid file format in body.skd at 0x2A: more than 32 bones"},
        {patched(good, 26, 0xFFFFFFFF), "KF: Invalid file format in body.skd at 0x1A: negative count"},
        {patched(good, 38, 1000), "KF: Invalid file format in body.skd at 0x41: names run past the end of the file"},
        {writeSKD(farVertex), "KF: Invalid file format in body.skd at 0x145: a vertex index lies beyond the vertex offsets"},
        {badLabel, "KF: Invalid file format in body.skd at 0x2E: section label missing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thrownBy([&] { parseSkin(c.bytes); }), c.message);
    // Tries every shorter length. The one cut that parses drops the whole offset section: 36 bytes
    // for three offsets of three 4-byte floats, and the 16 bytes before them.
    for (size_t length = 0; length < good.size(); ++length) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(length));
        // A cut exactly behind the vertex records is a file without offsets.
        if (length != good.size() - 16 - 36) {
            EXPECT_NE(thrownBy([&] { parseSkin(cut); }), "(nothing thrown)") << length;
        }
    }
}

TEST(ReaderQZS, ReadsTheWrittenLibraryAndPreparesItForMatching)
{
    const SceneModel model = boxModel();
    auto library = parseLibrary(writeQZS(model));
    ASSERT_EQ(library->images.size(), 2u);
    EXPECT_EQ(library->images[1].name, "glass.tga");
    ASSERT_EQ(library->materials.size(), 2u);
    EXPECT_EQ(library->materials[1].id(), 2);
    EXPECT_EQ(library->materials[1].imageId(), 2);
    ASSERT_EQ(library->objects.size(), 2u);
    const stQZSPart& lid = library->objects[1].parts[0];
    EXPECT_EQ(lid.vertices[1], Vector3(1, 2, 0));  // y and z exchanged
    EXPECT_EQ(lid.polygons[0].corners[1].vertex, 2);  // corners c0, c2, c1

    keepMaterialTriangles(*library);
    flipQZSWinding(*library);
    normalizeQZSMapping(*library);
    trimQZSNames(*library);
    sortQZSPart(library->objects[0].parts[0]);
    // Fetched again after the preparation steps, because dropping polygons can move the elements
    // of the vector and leave older references dangling.
    const stQZSPolygon& p = library->objects[1].parts[0].polygons[0];
    EXPECT_EQ(p.corners[1].u, 0.5f);  // back in file order after the flip
    const stQZSPart& box = library->objects[0].parts[0];
    // After sorting, vertices rise by x while polygons fall by the vertex index of their first
    // corner; equal neighbours are allowed in both.
    for (size_t i = 1; i < box.vertices.size(); ++i)
        EXPECT_LE(box.vertices[i - 1].x, box.vertices[i].x);
    for (size_t i = 1; i < box.polygons.size(); ++i)
        EXPECT_GE(box.polygons[i - 1].corners[0].vertex, box.polygons[i].corners[0].vertex);
}

TEST(ReaderQZS, PreparationDropsFlipsAndNormalises)
{
    QzsBytes bytes;
    // The last three numbers are one part, a zero, and three vertices, whose coordinates follow.
    bytes.header().quoted("OBJECT").i32(0).counted("Wing   ").i32(0).i32(1).i32(0).i32(3);
    for (float x : {0.f, 1.f, 2.f})
        bytes.f32(x).f32(0).f32(0);
    bytes.i32(3);
    const float us[3][3] = {{2.25f, 2.5f, 2.75f}, {-0.5f, 0.5f, 0.0f}, {0, 0, 0}};
    // Material 0 means none, so the third polygon is dropped and two of the three remain.
    const int materials[3] = {1, 1, 0};
    for (int p = 0; p < 3; ++p) {
        bytes.i32(materials[p]).i32(3);
        for (int k = 0; k < 3; ++k)
            bytes.i32(k).i32(0).i32(0).i32(0).f32(us[p][k]).f32(0);
        bytes.i32(0);
    }
    bytes.i32(0).i32(0);
    auto library = parseLibrary(bytes.bytes());
    keepMaterialTriangles(*library);
    normalizeQZSMapping(*library);
    trimQZSNames(*library);
    const stQZSPart& part = library->objects[0].parts[0];
    ASSERT_EQ(part.polygons.size(), 2u);
    // The corners of a polygon move together by a whole number: 2.25 and 2.75 both lose 2 and
    // become 0.25 and 0.75. The second polygon, which starts at -0.5, keeps its value.
    EXPECT_EQ(part.polygons[0].corners[0].u, 0.25f);
    EXPECT_EQ(part.polygons[0].corners[2].u, 0.75f);
    EXPECT_EQ(part.polygons[1].corners[0].u, -0.5f);
    EXPECT_EQ(library->objects[0].name, "Wing");
}

TEST(ReaderQZS, TextsKeepEscapesAndAreCutAt63)
{
    QzsBytes bytes;
    // The second text is 80 characters long but 63 are kept. The reader still has to step over the
    // other 17, or it would take them for the numbers that follow.
    bytes.header().quoted("IMAGE").i32(1).counted("say \"hi\"").i32(0).counted(std::string(80, 'x'));
    for (int i = 0; i < 4; ++i)
        bytes.i32(0);
    auto library = parseLibrary(bytes.bytes());
    EXPECT_EQ(library->images[0].name, "say \"hi\"");
    EXPECT_EQ(library->images[0].text.size(), 63u);
    EXPECT_TRUE(parseLibrary(QzsBytes().header().bytes())->objects.empty());
}

TEST(ReaderQZS, MalformedFilesAreRefusedWholeWithFileAndOffset)
{
    // Position of the part count in the bytes of objectWith. The other expected offsets follow
    // from it: part count, a zero and vertex count (12 bytes), one vertex (12), polygon count and
    // material (8) lead from 0x4A to the corner count at 0x6A, and the first corner's vertex comes
    // 4 bytes later at 0x6E.
    const size_t partCount = QzsBytes().header().bytes().size() + 23;  // 0x4A
    auto objectWith = [](int corners, int vertex) {
        QzsBytes bytes;
        bytes.header().quoted("OBJECT").i32(0).counted("A").i32(0).i32(1).i32(0).i32(1).f32(0).f32(0).f32(0).i32(1);
        bytes.i32(1).i32(corners);
        for (int k = 0; k < corners; ++k)
            bytes.i32(vertex).i32(0).i32(0).i32(0).f32(0).f32(0);
        bytes.i32(0).i32(0).i32(0);
        return bytes.bytes();
    };
    // The unchanged object has to parse first; otherwise the refusals below could come from the
    // builder and not from the one altered value.
    ASSERT_EQ(parseLibrary(objectWith(3, 0))->objects.size(), 1u);
    std::vector<uint8_t> noQuote = QzsBytes().header().bytes();
    noQuote.push_back('"');
    noQuote.push_back('I');
    const struct {
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {QzsBytes().header().quoted("image").bytes(), "at 0x33: unknown chunk name"},
        {objectWith(5, 0), "at 0x6A: polygon corner count outside 0 to 4"},
        {objectWith(3, 1), "at 0x6E: corner names a vertex outside its part"},
        {noQuote, "at 0x33: quoted text without its closing quote"},
        {patched(objectWith(3, 0), partCount, 0x7FFFFFFF), "at 0x4A: count runs past the end of the file"},
        {patched(objectWith(3, 0), partCount, 0xFFFFFFFF), "at 0x4A: negative count"},
    };
    for (const auto& c : cases) {
        const std::string message = thrownBy([&] { parseLibrary(c.bytes); });
        EXPECT_EQ(message, std::string("KF: Invalid file format in car.qzs ") + c.message);
    }
    const std::vector<uint8_t> good = writeQZS(boxModel());
    for (size_t length = 0; length < good.size(); ++length) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(length));
        // Declared outside the lambda so that a successful parse can be told from a refusal after
        // thrownBy returns.
        auto library = std::unique_ptr<stQZSLibrary>();
        const std::string message = thrownBy([&] { library = parseLibrary(cut); });
        // Cuts between chunks are shorter libraries; everything else is refused.
        EXPECT_TRUE(library || message.rfind("KF: Invalid file format in car.qzs", 0) == 0) << length;
    }
}
