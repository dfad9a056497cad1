/*
 * Loads an object of two meshes, Box and Lid, from scripts and scene files, and checks the
 * positions, cameras, lights, mapping and error messages it yields against values worked out by
 * hand. Except for the camera basis check, a test writes its files first and constructs the object
 * afterwards, because loading is what reads them; a changed file is therefore followed by a fresh
 * object. Box slides along x by one unit per frame and Lid turns by 0.1 radians per frame, so an
 * expected place follows directly from a frame number or a blend of several. The last two tests
 * drive the object's mesh set directly and compare matrices bit for bit.
 */
#include "KeyframeFixture.h"
#include "WriterQZS.h"

#include <scene/keyframe/KF_Exception.h>
#include <scene/keyframe/KF_ObjectAnimation.h>

#include <qe_core/P_Camera.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_Mesh.h>
#include <qe_core/P_PointLight.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

using namespace KF;

namespace {

using Vec3 = M_Vector3Template<float>;

// The world position of a 3D Studio vertex of a mesh.
Vec3 world(KF_ObjectAnimation& object, const char* mesh, int vertex)
{
    // The name has to be one the object holds, since the mesh pointer is used unchecked. Letter
    // case doesn't matter: the tests look up "Box" and "box", "Lid" and "LID".
    const stMeshRef ref = object.findMesh(mesh);
    auto* m = static_cast<P_Mesh*>(ref.mesh);
    // The mesh numbers its vertices in its own way, so the 3D Studio number goes through the
    // vertex map before it can index a coordinate.
    return m->getWorldCoordinate(m->getSourceData()->getLocalVertexMap()[static_cast<size_t>(vertex)]);
}

// Box's vertex 7 (2, 4, 1) at a fractional frame position x, in engine axes: the pivot leaves
// (1, 2, 0.5), the frame moves it by the pivot plus x along x.
Vec3 boxCorner(double x)
{
    // Only x depends on the frame: position 2.5 gives (4.5, 1, 4). Blends can be checked through
    // it too, by passing the weighted mean of their frames.
    return Vec3(static_cast<float>(2.0 + x), 1.0f, 4.0f);
}

// The u coordinates at the corners of Lid's face.
std::set<float> lidUs(KF_ObjectAnimation& object)
{
    auto* lid = static_cast<P_Mesh*>(object.findMesh("lid").mesh);
    const P_PolygonBuffer::Polygon* face = P_Mesh::getLocalPolygon(lid, 0);
    const P_VertexBuffer& vb = lid->getSourceData()->getVertexBuffer();
    // A set forgets which corner carried which value and merges equal ones, so callers give the
    // three corners different u values.
    std::set<float> us;
    for (int k = 0; k < 3; ++k)
        us.insert(vb.getUV(face->vertices[k], 0).u);
    return us;
}

// The default tolerance suits placements at exact frames and simple blends; the table of
// fractional frames passes a wider one.
void expectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

TEST_F(KeyframeFixture, SlotsPlaceTheMeshesAtWholeFractionalWrappedAndHeldFrames)
{
    writeScript(objectBlock(standardBlocks()));
    KF_ObjectAnimation object("box.kf", "boxes");
    // Fatal on failure, since the slots 0 to 2 are indexed from here on.
    ASSERT_EQ(object.getAnimationCount(), 3);
    EXPECT_EQ(object.getFrameCount(0), 10);
    EXPECT_EQ(object.getFPS(0), 10.0f);
    EXPECT_FLOAT_EQ(object.getDuration(0), 1.0f);
    EXPECT_EQ(object.getMeshCount(), 2);
    expectNear(world(object, "Box", 7), boxCorner(0));  // placed at time 0 of slot 0 by loading

    // Slot 0 interpolates and loops: 9.5 is half of frame 9 and half of frame 0, so 4.5, and -0.5
    // wraps round to the same place; 23 wraps to 3. Slot 1 doesn't interpolate, so 3.7 holds frame
    // 3. Slot 2 spreads its ten frames over the nine steps between first and last key: 9.99 x 9 /
    // 10 = 8.991, and at 10 it starts again at 0.
    const struct {
        int slot;
        float frame;
        double expected;  // Box's frame position (looping slots blend the last frame into 0)
    } cases[] = {
        {0, 3.0f, 3.0}, {0, 2.5f, 2.5}, {0, 9.5f, 4.5}, {0, -0.5f, 4.5}, {0, 10.0f, 0.0}, {0, 23.0f, 3.0},
        {1, 3.7f, 3.0}, {1, 9.9f, 9.0}, {2, 9.99f, 8.991}, {2, 10.0f, 0.0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(object.setFrame(c.slot, c.frame), 1);
        expectNear(world(object, "Box", 7), boxCorner(c.expected), 2e-3f);
    }
    // Time is in seconds: 0.25 s at 10 frames per second is frame 2.5, which slot 0 interpolates.
    EXPECT_EQ(object.setTime(0, 0.25f), 1);
    expectNear(world(object, "Box", 7), boxCorner(2.5));

    // Lid turns about the engine's y axis (3D Studio's z): its corner (1, 0, 2) at frame 4.
    object.setFrame(1, 4.0f);
    // Four frames at 0.1 radians each. The corner lies at distance 1 from the turning axis, so its
    // x and z are the cosine and sine while its height stays 2.
    const double a = 0.4;
    expectNear(world(object, "Lid", 1), Vec3(static_cast<float>(std::cos(a)), 2.0f, static_cast<float>(std::sin(a))));

    // Slots run from 0 to 2. An index past either end is answered with zero rather than an
    // exception, by the setter and the getters alike.
    EXPECT_EQ(object.setFrame(3, 1.0f), 0);
    EXPECT_EQ(object.getFrameCount(7), 0);
    EXPECT_EQ(object.getFPS(-1), 0.0f);
}

TEST_F(KeyframeFixture, CameraAndLightTracksFollowTheKeyframes)
{
    writeScript(objectBlock(standardBlocks()));
    KF_ObjectAnimation object("box.kf", "boxes");
    ASSERT_EQ(object.hasCamera(0), 1);
    P_Camera camera;
    ASSERT_EQ(object.driveCameraFrame(&camera, 1, 3.0f), 1);
    // From (0, -20, 5) towards (3, 0, 0) in 3D Studio axes: (0, 5, -20) to (3, 0, 0) here.
    const Vec3 eye(0, 5, -20), forward = Vec3(3, -5, 20) * (1.0f / std::sqrt(9.0f + 25.0f + 400.0f));
    // The rows of the matrix are the camera's axes: row 0 right, row 1 up, row 2 the viewing
    // direction. The direction is target minus eye, (3, -5, 20), divided by its length.
    const P_BaseObject::Matrix& m = camera.getLocalMatrix();
    expectNear(m.translation, eye);
    expectNear(m.row[2], forward);
    EXPECT_NEAR(m.row[0].y, 0.0f, 1e-6f);  // no roll: right stays level
    EXPECT_NEAR(Vec3::dot(m.row[0], m.row[1]), 0.0f, 1e-6f);

    ASSERT_EQ(object.getLightCount(0), 1);
    EXPECT_STREQ(object.getLightName(0, 0), "Omni01");
    EXPECT_EQ(object.getLightName(1, 0), nullptr);
    P_PointLight light;
    // Frame 4.5 puts the light half-way between its keys at x = 4 and x = 5, so the position is
    // blended although the colour is not.
    ASSERT_EQ(object.driveLightFrame(&light, 0, 0, 4.5f), 1);
    expectNear(light.getPosition(), Vec3(4.5f, 10, 0));
    // The colour comes from the later frame of the blend: 0.5 x 255 = 127, 0.5 x 255, 255.
    EXPECT_EQ(light.getColor().r, 127.0f);
    EXPECT_EQ(light.getColor().g, 127.0f);
    EXPECT_EQ(light.getColor().b, 255.0f);
    // The same pair of indices for which getLightName gave null: driving a light that isn't there
    // answers 0.
    EXPECT_EQ(object.driveLightFrame(&light, 1, 0, 1.0f), 0);
}

TEST_F(KeyframeFixture, FacesTakeTheLibrarysMaterialsAndMapping)
{
    writeScript(objectBlock(standardBlocks()));
    // Textures are counted across objects, so the test measures differences from this starting
    // value. The inner block ends the lives of all objects before the count is taken again.
    const int texturesBefore = sharedTextureCount();
    {
        KF_ObjectAnimation object("box.kf", "boxes");
        EXPECT_EQ(sharedTextureCount(), texturesBefore + 2);
        // Gathers the distinct materials over both meshes. The mesh walk keeps its position inside
        // the object, so a second walk over the same object must not be nested in this one.
        std::set<P_Material*> used;
        for (P_VirtualObject* mesh = object.getFirstMesh(); mesh; mesh = object.getNextMesh())
            for (const P_PolygonBuffer::Polygon& p : mesh->getSourceData()->getPolygonBuffer().m_pPolygon) {
                ASSERT_NE(p.material, nullptr);
                used.insert(p.material);
            }
        EXPECT_EQ(used.size(), 2u);  // one material per key: paint and glass
        EXPECT_EQ(object.getMaterialSet()->materials.size(), 2u);

        // Lid's corners carry the library's (u, v): 0.25 / 0.5 / 0.75 along u.
        EXPECT_EQ(lidUs(object), (std::set<float>{0.25f, 0.5f, 0.75f}));

        // A second object of the same block shares both textures (count 2 each).
        KF_ObjectAnimation second("box.kf", "boxes");
        // The number of textures stays put while each one's own use count goes up, which tells
        // sharing apart from loading the pictures twice.
        EXPECT_EQ(sharedTextureCount(), texturesBefore + 2);
        EXPECT_EQ(second.getMaterialSet()->textures->images[0]->count, 2);

        // A clone of a clone shares the record and copies the materials.
        KF_ObjectAnimation clone(object);
        // Each copy puts "Clone of " before the name of its source, hence the prefix twice.
        KF_ObjectAnimation cloneOfClone(clone);
        EXPECT_EQ(cloneOfClone.getShared(), object.getShared());
        EXPECT_STREQ(cloneOfClone.getName(), "Clone of Clone of boxes");
        EXPECT_NE(cloneOfClone.getMaterialSet()->materials[0]->material.get(),
                  object.getMaterialSet()->materials[0]->material.get());
        // Moving the clone must leave the source at frame 0: the keyframe record is common to
        // both, the placement of the meshes is not.
        cloneOfClone.setFrame(0, 3.0f);
        expectNear(world(cloneOfClone, "Box", 7), boxCorner(3));
        expectNear(world(object, "Box", 7), boxCorner(0));
    }
    // Four objects used the textures, two loaded and two cloned; the count returns to its start
    // only if each of them let go of its share.
    EXPECT_EQ(sharedTextureCount(), texturesBefore);
}

// Two library triangles at the same three positions: the face takes the one the search by first
// corner meets first, around its binary search's hit (of two, the later one in the file).
TEST_F(KeyframeFixture, OfTwinLibraryTrianglesTheSearchsFirstMapsTheFace)
{
    // The added face uses the same vertices 0, 1, 2 of Lid as the existing one and differs in its
    // u values, so the values read back tell which twin was chosen.
    SceneModel twins = boxModel();
    twins.meshes[1].addFace(0, 1, 2, 0, 1, {0.125f, 0.375f, 0.625f}, {0.0f, 0.0f, 0.5f});
    m_folder.write("box.qzs", writeQZS(twins));
    writeScript(objectBlock(standardBlocks()));
    KF_ObjectAnimation object("box.kf", "boxes");
    EXPECT_EQ(lidUs(object), (std::set<float>{0.125f, 0.375f, 0.625f}));
}

// Each face finds its library triangle by position, whatever order the library lists them in.
TEST_F(KeyframeFixture, FacesFindTheirTrianglesInALibraryOfAnotherOrder)
{
    // Writes the given library, loads a new object from it and lists the (u, v) of Box's 12 faces
    // in the mesh's own order. Only the library changes between calls, so equal lists mean each
    // face found the same triangle.
    const auto faceCoordinates = [&](const SceneModel& library) {
        m_folder.write("box.qzs", writeQZS(library));
        writeScript(objectBlock(standardBlocks()));
        KF_ObjectAnimation object("box.kf", "boxes");
        auto* box = static_cast<P_Mesh*>(object.findMesh("box").mesh);
        const P_VertexBuffer& vb = box->getSourceData()->getVertexBuffer();
        std::vector<std::pair<float, float>> uvs;
        for (int i = 0; i < 12; ++i)
            for (int k = 0; k < 3; ++k) {
                const int vertex = P_Mesh::getLocalPolygon(box, i)->vertices[k];
                uvs.emplace_back(vb.getUV(vertex, 0).u, vb.getUV(vertex, 0).v);
            }
        return uvs;
    };
    // Gives each of the 36 corners its own u, from 0 to 35 / 64, so that a face mapped from a
    // wrong triangle or with turned corners shows. Fractions of 64 are exact in a float, which
    // allows the lists to be compared with ==.
    SceneModel library = boxModel();
    std::vector<SceneFace>& faces = library.meshes[0].faces;
    for (size_t i = 0; i < faces.size(); ++i)
        for (int k = 0; k < 3; ++k)
            faces[i].u[k] = static_cast<float>(i * 3 + static_cast<size_t>(k)) / 64.0f;
    const std::vector<std::pair<float, float>> inOrder = faceCoordinates(library);
    // The reference reaches into the library, so this reorders what is written next. Reversing and
    // then rotating by 5 lists the faces as 6, 5, ... 0, 11, ... 7, neither the old order nor its
    // plain mirror image.
    std::reverse(faces.begin(), faces.end());
    std::rotate(faces.begin(), faces.begin() + 5, faces.end());
    EXPECT_EQ(faceCoordinates(library), inOrder);
}

TEST(CameraBasis, ViewsAlongTheUpAxisTakeTheirUpFromZ)
{
    // Up is normally taken from y. When the view runs along y itself, either way, that leaves no
    // right vector to build, so z serves as up.
    const struct {
        Vec3 from, to, forward, up;
    } cases[] = {
        {{0, 0, 0}, {0, 5, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 0}, {0, -3, 0}, {0, -1, 0}, {0, 0, 1}},
        {{1, 2, 3}, {1, 2, 3}, {0, 1, 0}, {0, 0, 1}},  // no direction: looks along y
        {{0, 0, 0}, {0, 0, 2}, {0, 0, 1}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        const M_Matrix3Template<float> m = lookAtBasis(c.from, c.to);
        expectNear(m.row[2], c.forward);
        expectNear(m.row[1], c.up);
        EXPECT_NEAR(Vec3::dot(m.row[0], m.row[0]), 1.0f, 1e-6f);
        EXPECT_NEAR(Vec3::dot(m.row[0], m.row[1]), 0.0f, 1e-6f);
    }
}

TEST_F(KeyframeFixture, StaticObjectAndObjectWithoutMaterials)
{
    // Geometry alone makes one slot of a single frame. With no keyframe to carry it, Box keeps the
    // coordinates it has about its pivot: (1, 2, 0.5) in 3D Studio axes, (1, 0.5, 2) in the
    // engine's.
    writeScript(objectBlock("[geometry] {\n3ds = box\n}\n"));
    KF_ObjectAnimation object("box.kf", "boxes");
    EXPECT_EQ(object.getAnimationCount(), 1);
    EXPECT_EQ(object.getFrameCount(0), 1);
    // At its 3D Studio place, and hidden for want of a materials block.
    expectNear(world(object, "Box", 7), Vec3(1, 0.5f, 2));
    EXPECT_FALSE(object.getFirstMesh()->isDrawn());
}

TEST_F(KeyframeFixture, FaultyScriptsAreRefusedWithTheirMessage)
{
    const std::string geometry = "[geometry] {\n3ds = box\n}\n";
    const std::string animation = "[animation] {\nindex = 0\nvue = box\n}\n";
    // Left open on purpose: each user adds either the closing brace or further keys first, as the
    // mipmaps case does.
    const std::string source = "[source] {\nqzs = box\ntextures = textures\\\n";
    // Each row breaks one rule and keeps the rest valid, so that no earlier check answers first.
    // The file name of 125 letters is under the limit by itself and passes it with its extension:
    // 125 + 4 = 129. The two large indices lie just past the limit and at the end of the int
    // range. The second [apply] fails because the first already served every mesh.
    const struct {
        std::string blocks;
        const char* message;
    } cases[] = {
        {"[geometry] {\n3ds = box\ncrossmode = Linear\n}\n",
         "KF: Invalid parameter in box.kf [boxes]: \"CrossMode\" can only take values \"linear\", \"normalized\" and "
         "\"orthonormalized\"!"},
        {geometry + "[animation] {\nindex = 0\nvue = box\ninterpolation = cubic\n}\n",
         "KF: Invalid parameter in box.kf [boxes]: \"Interpolation\" can only take values \"none\" and \"linear\""},
        {"[geometry] {\n3ds = " + std::string(125, 'b') + "\n}\n",
         "KF: Invalid parameter in box.kf [boxes]: \"3ds\" names a file longer than 127 characters"},
        {geometry + "[animation] {\nindex = -1\nvue = box\n}\n",
         "KF: Invalid parameter in box.kf [boxes]: \"Index\" must not be negative"},
        {geometry + "[animation] {\nindex = 4096\nvue = box\n}\n",
         "KF: Invalid parameter in box.kf [boxes]: \"Index\" must not be above 4095"},
        {geometry + "[animation] {\nindex = 2147483647\nvue = box\n}\n",
         "KF: Invalid parameter in box.kf [boxes]: \"Index\" must not be above 4095"},
        {geometry + "[materials] {\n" + source + "mipmaps = 9\n}\n[apply] {\nobject = *\n}\n}\n",
         "KF: Invalid parameter in box.kf [boxes] [materials]: Number of MipMaps to be generated must\nbe in range 1 to 8"},
        {geometry + "[materials] {\n" + source + "}\n[apply] {\nobject = *\nprimary = TEXTURE\n}\n}\n",
         "KF: Invalid parameter in box.kf [boxes] [materials]: \"Primary\" can only take values \"none\",\n\"solid\", "
         "\"texture\", and \"texture_ps\"\n!"},
        {geometry + "[materials] {\n" + source + "}\n[apply] {\nobject = Box\n}\n}\n",
         "KF: Invalid parameter in box.kf [boxes] [materials]: Object \"Lid\" didn't receive any material\nbox.kf "
         "[boxes] [materials]!"},
        {geometry + "[materials] {\n" + source + "}\n[apply] {\nobject = *\n}\n[apply] {\nobject = *\n}\n}\n",
         "KF: Invalid parameter in box.kf [boxes] [materials]: [Apply] block number 2\n\ndoesn't assign any materials!"},
        {geometry + "[materials] {\n" + source + "}\n[apply] {\nobject = B*\ntarget = L?d\n}\n}\n",
         "KF: Invalid parameter in box.kf [boxes] [materials]: Wildcard assignment only possible\nin either \"Object=\" "
         "or \"Target=\"\n"},
        {geometry + "[materials] {\n" + source + "}\n[apply] {\nobject = *\n}\n[animtexture] {\nindex = 0\n"
                    "target = paint.tga\nsource = frame%s.tga\nframes = 2\n}\n}\n",
         "KF: Invalid parameter in box.kf [boxes] [materials]: Texture map animation of block 1,\n\"frame%s.tga\" is "
         "ill defined (must contain %d or %x)!"},
    };
    // Stands in for the common source block and is likewise left open. The folder has no closing
    // backslash; the loader puts one in when it joins folder and file.
    const std::string longFolder = "[source] {\nqzs = box\ntextures = " + std::string(126, 't') + "\n";
    const std::string longCase = geometry + "[materials] {\n" + longFolder + "}\n[apply] {\nobject = *\n}\n}\n";
    for (const auto& c : cases) {
        writeScript(objectBlock(c.blocks));
        // Constructed empty and loaded separately, so that the object outlives the exception and
        // can be examined: a refused load leaves neither a shared record nor meshes behind.
        KF_ObjectAnimation object;
        EXPECT_EQ(thrownBy([&] { object.load("box.kf", "boxes"); }), c.message);
        EXPECT_EQ(object.getShared(), nullptr);
        EXPECT_EQ(object.getObjectCount(), 0u);
    }

    writeScript(objectBlock(longCase));
    // The folder's 126 characters fit; with the backslash and the nine of the file name the path
    // has 136.
    EXPECT_EQ(thrownBy([] { KF_ObjectAnimation("box.kf", "boxes"); }),
              "KF: Invalid parameter in box.kf [boxes] [materials]: Path \"" + std::string(126, 't')
                  + "\\PAINT.TGA\" is longer than 127 characters");

    // A library whose Lid triangle matches the mesh's at its first corner only.
    SceneModel moved = boxModel();
    // Lid's vertex 0 stays where the mesh has it, so the search by first corner still finds a
    // candidate, and the comparison of the other corners has to reject it.
    moved.meshes[1].positions[1].x += 0.5f;
    m_folder.write("box.qzs", writeQZS(moved));
    writeScript(objectBlock(standardBlocks()));
    EXPECT_EQ(thrownBy([] { KF_ObjectAnimation("box.kf", "boxes"); }),
              "KF: Invalid Geometry: Face in object \"Lid\" didn't receive full\nmappingbox.kf [boxes] [materials]!");
    // The folder keeps its files from one step to the next, so the matching library is put back.
    m_folder.write("box.qzs", writeQZS(boxModel()));

    // Keyframe files of other objects than the first slot's.
    m_folder.write("other.vue", "frame 0\r\ntransform \"Lid\" 1 0 0 0 1 0 0 0 1 0 0 0\r\n");
    // Slot 0 sets the objects to expect, Box first. The second file begins with Lid, and the
    // message names the newcomer before the expected one.
    writeScript(objectBlock(geometry + animation + "[animation] {\nindex = 1\nvue = other\n}\n"));
    EXPECT_EQ(thrownBy([] { KF_ObjectAnimation("box.kf", "boxes"); }),
              "KF: Invalid Geometry: VUE objects \"Lid\" and \"Box\"\ndiffer when loading \"other.vue\"\nbox.kf [boxes]");
    // The first name agrees this time, but the file stops after Box where the first slot's file
    // goes on to Lid.
    m_folder.write("more.vue", "frame 0\r\ntransform \"Box\" 1 0 0 0 1 0 0 0 1 0 0 0\r\n");
    writeScript(objectBlock(geometry + animation + "[animation] {\nindex = 1\nvue = more\n}\n"));
    EXPECT_EQ(thrownBy([] { KF_ObjectAnimation("box.kf", "boxes"); }),
              "KF: Invalid Geometry: VUE \"more.vue\" differs from previously loaded one\nbox.kf [boxes]");
    // A later slot morphing Lid (3 vertices) towards Box (more): refused at load, before any
    // frame could write past the mesh.
    m_folder.write("lid.vue", "frame 0\r\nmorph \"Lid\" 1 \"Lid\" 1 1 0 0 0 1 0 0 0 1 0 0 0\r\n");
    m_folder.write("lidbox.vue", "frame 0\r\nmorph \"Lid\" 1 \"Box\" 1 1 0 0 0 1 0 0 0 1 0 0 0\r\n");
    writeScript(objectBlock(geometry + "[animation] {\nindex = 0\nvue = lid\n}\n[animation] {\nindex = 1\nvue = lidbox\n}\n"));
    EXPECT_EQ(thrownBy([] { KF_ObjectAnimation("box.kf", "boxes"); }),
              "KF: Invalid Geometry: Morph targets of \"Lid\" differ in vertex count in \"box.3ds\"");
    // The highest index loads.
    writeScript(objectBlock(geometry + "[animation] {\nindex = 4095\nvue = lid\n}\n"));
    // The count is the highest index plus one, not the number of blocks: a single block with index
    // 4095 makes 4096 slots.
    EXPECT_EQ(KF_ObjectAnimation("box.kf", "boxes").getAnimationCount(), 4096);
    m_folder.write("ghost.vue", "frame 0\r\ntransform \"Ghost\" 1 0 0 0 1 0 0 0 1 0 0 0\r\n");
    writeScript(objectBlock(geometry + "[animation] {\nindex = 0\nvue = ghost\n}\n"));
    EXPECT_EQ(thrownBy([] { KF_ObjectAnimation("box.kf", "boxes"); }),
              "KF: Invalid Geometry: VUE object \"Ghost\" has no mesh in \"box.3ds\"");
}

TEST_F(KeyframeFixture, PosesBlendsAndRepairedRotations)
{
    writeScript(objectBlock(standardBlocks()));
    KF_ObjectAnimation object("box.kf", "boxes");
    // Slot 1 holds whole frames, so the saved poses are pure keys: Box at 2 and at 6.
    object.setFrame(1, 2);
    stPose atTwo;
    object.savePose(atTwo);
    object.setFrame(1, 6);
    stPose atSix;
    object.savePose(atSix);

    // Half of each pose: Box half-way between its places at frames 2 and 6.
    EXPECT_EQ(object.blendPoses(&atTwo, 0.5f, &atSix), 1);
    expectNear(world(object, "Box", 7), boxCorner(4));
    // A slot blended with a pose, and two slots with their own weights.
    EXPECT_EQ(object.blendPoseFrame(&atTwo, 0.25f, 1, 6), 1);
    // The second weight is what the first leaves over: 0.25 x 2 + 0.75 x 6 = 5.
    expectNear(world(object, "Box", 7), boxCorner(5));
    EXPECT_EQ(object.blendTwoFrames(1, 2, 0.75f, 1, 6), 1);
    // The same rule for two frames: 0.75 x 2 + 0.25 x 6 = 3.
    expectNear(world(object, "Box", 7), boxCorner(3));
    EXPECT_EQ(object.blendThreeFrames(1, 0, 0.5f, 1, 4, 0.3f, 1, 9), 1);
    // Two weights are passed and the third is the remainder, 1 - 0.5 - 0.3 = 0.2, giving 0 + 1.2 +
    // 1.8 = 3.
    expectNear(world(object, "Box", 7), boxCorner(0.5 * 0 + 0.3 * 4 + 0.2 * 9));
    // A blend whose first slot is empty applies nothing and answers 0.
    EXPECT_EQ(object.blendTwoFrames(5, 2, 0.5f, 1, 6), 0);

    // Lid taken from the second pose, re-anchored so that Box lies where the first pose puts it:
    // Box is 4 further along x at frame 6, so Lid comes back by 4.
    stMeshRefList lidOnly;
    lidOnly.refs.push_back(object.findMesh("Lid"));
    // Weight 0 for the first pose hands the listed meshes wholly to the second; Box isn't listed
    // and stays as the first pose has it.
    EXPECT_EQ(object.blendAlignedPose(&atTwo, 0.0f, &atSix, object.findMesh("Box"), &lidOnly), 1);
    expectNear(world(object, "Box", 7), boxCorner(2));
    // Lid keeps frame 6's turn of 0.6 radians, and only its x is shifted, by 2 - 6 = -4.
    expectNear(world(object, "Lid", 1), Vec3(std::cos(0.6f) - 4.0f, 2.0f, std::sin(0.6f)));
    // Without an anchor mesh there is nothing to align by, and the call answers 0.
    EXPECT_EQ(object.blendAlignedPose(&atTwo, 0.0f, &atSix, stMeshRef{}, &lidOnly), 0);

    // A pose longer than the object's meshes applies to the meshes there are.
    stPose longer = atSix;
    // Three matrices more than the object has meshes.
    longer.matrices.resize(5, M_Matrix4x3Template<float>::identity());
    object.applyPose(longer);
    expectNear(world(object, "Box", 7), boxCorner(6));

    // The normalized cross mode repairs a blended rotation row by row: (3, 0, 4) -> (0.6, 0, 0.8).
    auto* lid = static_cast<P_Mesh*>(object.findMesh("LID").mesh);
    ASSERT_NE(lid, nullptr);
    // A row of length 5, written straight into the mesh, so that only renormalize can bring it
    // back to length 1.
    lid->accessLocalMatrix().row[0] = Vec3(3, 0, 4);
    object.renormalize();
    expectNear(lid->getLocalMatrix().row[0], Vec3(0.6f, 0, 0.8f));
}

TEST_F(KeyframeFixture, PlacementsReadFromTheSlotsTableHaveTheBitsOfThoseMadeFromTheKeyframes)
{
    writeScript(objectBlock(standardBlocks()));
    KF_ObjectAnimation object("box.kf", "boxes");
    // Makes slot 1 the current one, which points the mesh set at that slot's keyframes and table
    // of placements.
    object.setFrame(1, 2.0f);
    stMeshSet& set = *object.getMeshSet();
    // Both conditions keep the comparison meaningful: without a table the two ways would be one
    // and the same.
    ASSERT_NE(set.placements, nullptr);
    ASSERT_GT(set.keyframes->transformCount(), 1);
    using Matrix4x3 = M_Matrix4x3Template<float>;
    // Kept aside because the lambda below overwrites the set's pointer.
    const std::vector<Matrix4x3>* table = set.placements;
    // Places the meshes with the given table, or straight from the keyframes when it is null, and
    // returns copies of their matrices. The set keeps the pointer last passed, so it holds null
    // once the loop is done.
    const auto placedFrom = [&set](const std::vector<Matrix4x3>* placements, int frame) {
        set.placements = placements;
        // Blends two different frames with unequal weights, so that swapped operands would show.
        // The second wraps at the end: with ten frames, 8 goes with 1. The final 0 starts afresh
        // instead of adding to the previous matrices.
        setMeshSetFrames(set, frame, 0.75f, (frame + 3) % set.keyframes->frameCount, 0.25f, 0);
        std::vector<Matrix4x3> matrices;
        for (const P_Mesh* mesh : set.meshes)
            matrices.push_back(mesh->getLocalMatrix());
        return matrices;
    };
    for (int frame = 0; frame < set.keyframes->frameCount; ++frame) {
        const std::vector<Matrix4x3> read = placedFrom(table, frame), made = placedFrom(nullptr, frame);
        // Compares bytes, not values: even 0 and -0 count as different.
        EXPECT_EQ(std::memcmp(read.data(), made.data(), read.size() * sizeof(Matrix4x3)), 0) << frame;
    }
}

TEST_F(KeyframeFixture, ABlendOfTwoKeysPlacesTheMeshesAsTwoPassesWould)
{
    writeScript(objectBlock(standardBlocks()));
    KF_ObjectAnimation object("box.kf", "boxes");
    object.setFrame(1, 2.0f);
    stMeshSet& set = *object.getMeshSet();
    // Copies the raw bytes of the matrices, since the next placement overwrites them in the
    // meshes.
    const auto placements = [&set] {
        std::vector<unsigned char> bytes;
        for (const P_Mesh* mesh : set.meshes) {
            const auto* m = reinterpret_cast<const unsigned char*>(&mesh->getLocalMatrix());
            bytes.insert(bytes.end(), m, m + sizeof(mesh->getLocalMatrix()));
        }
        return bytes;
    };
    // Covers a fresh blend, one added to what is already there, weights that sum to more than 1
    // (1.0 + 0.45), and the same key given twice.
    const struct {
        int first, second;
        float firstWeight, secondWeight;
        int accumulate;
    } cases[] = {{3, 4, 0.7f, 0.3f, 0}, {8, 9, 0.1f, 0.9f, 1}, {2, 6, 1.0f, 0.45f, 0}, {5, 5, 0.25f, 1.0f, 1}};
    for (const auto& c : cases) {
        // Both ways start from frame 1 at full weight: with accumulate set, the result includes
        // whatever the meshes held before.
        setMeshSetFrame(set, 1, 1.0f, 0);
        setMeshSetFrame(set, c.first, c.firstWeight, c.accumulate);
        // Always accumulates, or the second pass would wipe out the first.
        setMeshSetFrame(set, c.second, c.secondWeight, 1);
        const std::vector<unsigned char> twoPasses = placements();
        setMeshSetFrame(set, 1, 1.0f, 0);
        setMeshSetFrames(set, c.first, c.firstWeight, c.second, c.secondWeight, c.accumulate);
        EXPECT_EQ(placements(), twoPasses) << c.first << " " << c.second;
    }
}
