/*
 * Builds 3DS files in memory, reads them through parse and compares the resulting scene, log or
 * error text with what was written. One test writes a whole model with write3DS and then converts
 * its axes as a separate step; the others nest Chunk3DS objects by hand, so that ids, counts and
 * indices can be set freely. Two kinds of trouble are kept apart: a broken structure must throw,
 * while an unknown material name or an overlong string is logged and the scene is still returned.
 */
#include "SceneFixtures.h"
#include "TestLog.h"
#include "Writer3DS.h"

#include <scene/keyframe/Scene3DS.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace KF;

namespace {

// Callers often pass a temporary vector, which is gone once the statement ends, so the returned
// scene must not point into these bytes. The default name is the one the malformed-file test
// expects to find in its messages.
std::unique_ptr<st3DSScene> parse(const std::vector<uint8_t>& bytes, const char* name = "car.3ds")
{
    return parse3DS(bytes.data(), bytes.size(), name);
}

// Main, editor, an object "A" with a mesh of three vertices and one face at known offsets:
// 0x4100 at 20, 0x4110 at 26, 0x4120 at 70, its 0x4150 at 84.
std::vector<uint8_t> triangleFile(uint16_t corner = 2, uint16_t mappingCount = 3)
{
    // Chunks are completed from the innermost outwards, so a parent takes in a finished child.
    // With three vertices the valid values for corner are 0 to 2.
    Chunk3DS vertices(0x4110);
    vertices.u16(3);
    for (float value : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
        vertices.f32(value);
    Chunk3DS smoothing(0x4150);
    smoothing.u32(4);
    Chunk3DS faces(0x4120);
    // A face takes four 16-bit numbers, of which the first three are corners; the smoothing chunk
    // follows the face data inside the same parent.
    faces.u16(1).u16(0).u16(1).u16(corner).u16(0).add(smoothing);
    Chunk3DS mapping(0x4140);
    // The count written always matches the pairs that follow, so a value other than 3 leaves the
    // chunk sound in itself and disagrees with the vertices alone.
    mapping.u16(mappingCount);
    for (int i = 0; i < mappingCount; ++i)
        mapping.f32(0.5f).f32(0.25f);
    Chunk3DS mesh(0x4100);
    mesh.add(vertices).add(faces).add(mapping);
    Chunk3DS object(0x4000);
    object.string("A").add(mesh);
    Chunk3DS editor(0x3D3D);
    editor.add(object);
    Chunk3DS main(0x4D4D);
    main.add(editor);
    return main.bytes();
}

} // namespace

TEST(Reader3DS, ReadsMeshesMaterialsSmoothingAndLightsOfTheWrittenModel)
{
    const SceneModel model = boxModel();
    auto scene = parse(write3DS(model, {{"Omni01", {1, 2, 3}, 1.0f, 0.5f, 0.0f}}));
    ASSERT_EQ(scene->meshes.size(), 2u);
    ASSERT_EQ(scene->materials.size(), 2u);
    const st3DSMesh& box = *scene->meshes[0];
    EXPECT_EQ(box.name, "Box");
    ASSERT_EQ(box.vertices.size(), 8u);
    ASSERT_EQ(box.faces.size(), 12u);
    // The box spans 2 by 4 by 1 from the origin, so its far corner is (2, 4, 1), and its centre
    // and half extents are the same numbers, (1, 2, 0.5).
    EXPECT_EQ(box.position(7), Vector3(2, 4, 1));
    EXPECT_EQ(box.pivot, Vector3(1, 2, 0.5f));
    EXPECT_EQ(box.centre, Vector3(1, 2, 0.5f));
    EXPECT_EQ(box.halfExtents, Vector3(1, 2, 0.5f));
    for (size_t i = 0; i < 12; ++i) {
        const SceneFace& written = model.meshes[0].faces[i];
        const st3DSFace& read = box.faces[i];
        EXPECT_EQ(read.corners[0], written.corners[0]);
        EXPECT_EQ(read.corners[2], written.corners[2]);
        EXPECT_EQ(read.smoothing, written.smoothing);
        ASSERT_NE(read.material, nullptr);
        // The model refers to a material by index and the scene by pointer, so the two are matched
        // by name.
        EXPECT_EQ(read.material->name, model.materials[static_cast<size_t>(written.material)].name);
    }
    EXPECT_EQ(scene->materials[1].map(st3DSMaterial::TEXTURE).fileName, "glass.tga");
    EXPECT_EQ(scene->materials[1].map(st3DSMaterial::TEXTURE).percentage, 100.0f);
    ASSERT_EQ(scene->lights.size(), 1u);
    EXPECT_EQ(scene->lights[0]->colour.green, 0.5f);

    // The conversion changes the scene in place, exchanging y and z, so checks in the file's own
    // axes have to come before it: (2, 4, 1) becomes (2, 1, 4).
    convert3DSAxes(*scene);
    EXPECT_EQ(scene->meshes[0]->position(7), Vector3(2, 1, 4));
    EXPECT_EQ(scene->meshes[0]->pivot, Vector3(1, 0.5f, 2));
    EXPECT_EQ(scene->lights[0]->position, Vector3(1, 3, 2));
}

TEST(Reader3DS, UndefinedMaterialsAndOverlongNamesAreLoggedAndReadingGoesOn)
{
    TestLog log;
    Chunk3DS group(0x4130);
    // The group covers one face, number 0, and names a material that is never defined; that face
    // must end up with a null material.
    group.string("Nowhere").u16(1).u16(0);
    Chunk3DS faces(0x4120);
    faces.u16(1).u16(0).u16(0).u16(0).u16(0).add(group);
    Chunk3DS vertices(0x4110);
    vertices.u16(1).f32(0).f32(0).f32(0);
    Chunk3DS mesh(0x4100);
    mesh.add(vertices).add(faces);
    Chunk3DS object(0x4000);
    object.string(std::string(300, 'n')).add(mesh);
    Chunk3DS editor(0x3D3D);
    editor.add(object);
    Chunk3DS main(0x4D4D);
    main.add(editor);
    auto scene = parse(main.bytes());
    ASSERT_EQ(scene->meshes.size(), 1u);
    // Of the 300 characters written, 255 are kept.
    EXPECT_EQ(scene->meshes[0]->name.size(), 255u);
    EXPECT_EQ(scene->meshes[0]->faces[0].material, nullptr);
    EXPECT_NE(log.text().find("3DS Loader: Trying to assign undefined material 'Nowhere'!"), std::string::npos);
    EXPECT_NE(log.text().find("3DS Loader: String 'nnn"), std::string::npos);
}

TEST(Reader3DS, MalformedFilesAreRefusedWholeWithFileAndOffset)
{
    const std::vector<uint8_t> good = triangleFile();
    // The unpatched file must read properly first, otherwise the refusals below would prove
    // nothing about the patches.
    ASSERT_EQ(parse(good)->meshes[0]->faces[0].smoothing, 4u);
    std::vector<uint8_t> notMain = good;
    notMain[1] = 0x3D;
    notMain[0] = 0x3D;
    const struct {
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {notMain, "at 0x0: first chunk 0x3D3D is not 0x4D4D"},
        {patched(good, 72, 0x1000), "at 0x46: chunk 0x4120 runs past its parent"},
        {patched(good, 28, 3), "at 0x1A: chunk 0x4110 is shorter than its header"},
        {triangleFile(3), "at 0x46: face corner in chunk 0x4120 lies beyond the mesh's vertices"},
        {triangleFile(2, 2), "chunk 0x4140's count differs from the mesh's vertex count"},
        {patched(good, 32, 0x00FF), "data runs past the end of chunk 0x4110"},
        {std::vector<uint8_t>(good.begin(), good.begin() + 3), "at 0x0: chunk header runs past chunk 0x0000"},
    };
    // A chunk's size starts two bytes after its id: offset 72 belongs to the chunk at 70 (0x46)
    // and 28 to the one at 26 (0x1A), where a size of 3 is less than the six-byte header. Offset
    // 32 is the vertex count, and 255 vertices would need 3060 bytes where 36 follow.
    for (const auto& c : cases) {
        const std::string message = thrownBy([&] { parse(c.bytes); });
        // A result of 0 from rfind with start 0 means that the message begins with this text.
        EXPECT_EQ(message.rfind("KF: Invalid file format in car.3ds at 0x", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // Every truncation is refused (never half-read or read past the buffer).
    for (size_t length = 0; length < good.size(); ++length) {
        // Even a cut that falls between two chunks must fail, because the outer chunks still
        // declare their full size.
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(length));
        EXPECT_NE(thrownBy([&] { parse(cut); }), "(nothing thrown)") << length;
    }
}

TEST(Reader3DS, ManyMaterialsAndGroupsFindTheLastMaterialOfTheirName)
{
    // 60,000 materials, every other one empty, and one group per named material, each over one
    // face of a mesh of 60,000 faces; "m1" twice, the later one taken.
    constexpr int COUNT = 60000;
    Chunk3DS editor(0x3D3D);
    // Odd k gets a name, so "m0" is material 1, "m1" is material 3 and "m29999" is material 59999.
    for (int k = 0; k < COUNT; ++k)
        editor.add(k % 2 ? Chunk3DS(0xAFFF).add(Chunk3DS(0xA000).string("m" + std::to_string(k / 2)))
                         : Chunk3DS(0xAFFF));
    // This second "m1" lands at index 60000, and its 50 percent tells it from the first.
    editor.add(Chunk3DS(0xAFFF).add(Chunk3DS(0xA000).string("m1")).add(Chunk3DS(0xA200).add(Chunk3DS(0x0030).u16(50))));
    Chunk3DS faces(0x4120);
    faces.u16(COUNT);
    for (int f = 0; f < COUNT; ++f)
        faces.u16(0).u16(1).u16(2).u16(0);
    // Group k holds face k alone, so faces from 30000 on belong to no group and keep a null
    // material.
    for (int k = 0; k < COUNT / 2; ++k)
        faces.add(Chunk3DS(0x4130).string("m" + std::to_string(k)).u16(1).u16(static_cast<uint16_t>(k)));
    Chunk3DS vertices(0x4110);
    vertices.u16(3);
    for (int v = 0; v < 9; ++v)
        vertices.f32(0);
    Chunk3DS main(0x4D4D);
    main.add(editor.add(Chunk3DS(0x4000).string("A").add(Chunk3DS(0x4100).add(vertices).add(faces))));
    const auto scene = parse(main.bytes());
    ASSERT_EQ(scene->materials.size(), size_t{COUNT} + 1);
    const st3DSMesh& mesh = *scene->meshes[0];
    EXPECT_EQ(mesh.faces[0].material, &scene->materials[1]);
    // Both "m1" materials have the same name, so the address is compared to show which one was
    // taken.
    EXPECT_EQ(mesh.faces[1].material, &scene->materials[COUNT]);
    EXPECT_EQ(mesh.faces[1].material->map(st3DSMaterial::TEXTURE).percentage, 50.0f);
    EXPECT_EQ(mesh.faces[COUNT / 2 - 1].material->name, "m" + std::to_string(COUNT / 2 - 1));
    EXPECT_EQ(mesh.faces[COUNT / 2].material, nullptr);
    EXPECT_EQ(scene->materials[0].map(st3DSMaterial::BUMP).fileName, "");
}

TEST(Reader3DS, BoxKeepsTheLibraryMinimumAndMaximumForZerosOfEitherSignAndNaN)
{
    // fmin and fmax answer the second of two equal numbers, so the sign of a zero centre follows
    // the vertex order; a NaN coordinate is passed over.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float first, second;
        bool negativeCentre;
    };
    // With 0 then -0 both minimum and maximum become -0, and their sum stays negative; with -0
    // then 0 both become +0. After a NaN the remaining -0 supplies both.
    for (const Case& c : {Case{0.0f, -0.0f, true}, Case{-0.0f, 0.0f, false}, Case{nan, -0.0f, true}}) {
        Chunk3DS vertices(0x4110);
        vertices.u16(2);
        for (float value : {c.first, 1.f, 2.f, c.second, 3.f, 2.f})
            vertices.f32(value);
        Chunk3DS main(0x4D4D);
        main.add(Chunk3DS(0x3D3D).add(Chunk3DS(0x4000).string("A").add(Chunk3DS(0x4100).add(vertices))));
        const auto scene = parse(main.bytes());
        const st3DSMesh& mesh = *scene->meshes[0];
        // Zeros of either sign compare equal, so signbit is needed to see the difference.
        EXPECT_EQ(std::signbit(mesh.centre.x), c.negativeCentre) << c.first << " then " << c.second;
        EXPECT_EQ(mesh.centre.y, 2.0f);
        EXPECT_EQ(mesh.halfExtents, Vector3(0.0f, 1.0f, 0.0f));
    }
}
