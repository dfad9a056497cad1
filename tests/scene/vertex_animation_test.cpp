/*
 * Builds a two-bone skeleton, a three-vertex skin and the weights between them as files, loads
 * them as one KF_VertexAnimation and checks where the skin's vertices end up. The fixture's
 * constructor writes the model, motion and skin files; writeCharacter adds the script that ties
 * them together, so a test calls it before it constructs the animation. One test compares deformed
 * positions on two frames, the other overwrites one file at a time and expects the exact error
 * text.
 */
#include "KeyframeFixture.h"
#include "Writer3DS.h"
#include "WriterSKD.h"
#include "WriterVUE.h"

#include <scene/keyframe/KF_VertexAnimation.h>

#include <qe_core/P_Mesh.h>

using namespace KF;

namespace {

using Vec3 = M_Vector3Template<float>;

// A hip at the origin and a knee one unit above it (3D Studio axes, z up), each one triangle;
// and a skin "Body" of three vertices: on the hip, between the two, on the knee.
SceneModel skeletonModel()
{
    SceneModel model;
    for (const auto& [name, z] : {std::pair{"Hip", 0.0f}, std::pair{"Knee", 1.0f}}) {
        SceneMesh bone;
        bone.name = name;
        // The pivots equal the translations given to the bones in man.vue, (0, 0, 0) and (0, 0,
        // 1), so frame 0 is the bind pose and frame 1 differs from it by the knee's rotation
        // alone.
        bone.pivot = {0, 0, z};
        bone.addVertex(0, 0, z);
        bone.addVertex(0.1f, 0, z);
        bone.addVertex(0, 0.1f, z);
        bone.addFace(0, 1, 2, 1, 0, {0, 0, 0}, {0, 0, 0});
        model.meshes.push_back(bone);
    }
    return model;
}

SceneModel skinModel()
{
    SceneModel model;
    SceneMesh body;
    body.name = "Body";
    body.addVertex(0, 0, 0);
    body.addVertex(1, 0, 1);
    body.addVertex(0, 0, 2);
    body.addFace(0, 1, 2, 1, 0, {0, 0, 0}, {0, 0, 0});
    model.meshes.push_back(body);
    return model;
}

class VertexAnimationTest : public KeyframeFixture {
protected:
    VertexAnimationTest()
    {
        m_folder.write("man.3ds", write3DS(skeletonModel()));
        m_folder.write("body.3ds", write3DS(skinModel()));
        // Frame 1 turns the knee a quarter about its z axis.
        std::vector<VueFrame> frames(2);
        M_Matrix3Template<float> quarter(0, 1, 0, -1, 0, 0, 0, 0, 1);
        for (int f = 0; f < 2; ++f) {
            frames[static_cast<size_t>(f)].transforms.push_back({"Hip", M_Matrix3Template<float>(), {0, 0, 0}});
            frames[static_cast<size_t>(f)].transforms.push_back(
                {"Knee", f ? quarter : M_Matrix3Template<float>(), {0, 0, 1}});
        }
        m_folder.write("man.vue", writeVUE(frames));
        SkdFile skd;
        skd.skinNames = {"Body"};
        skd.boneNames = {"Hip", "Knee"};
        // Bones are numbered by their place in boneNames. Vertex 0 follows the hip alone and
        // vertex 2 the knee alone; vertex 1 takes 0.7 from the hip and a further 0.3 from the
        // knee, shares that add up to 1.
        skd.oneBone = {{0, 0, 1}, {2, 1, 1}};
        skd.initWeight = {{1, 0, 0.7f}};
        skd.additionalWeight = {{1, 1, 0.3f}};
        m_folder.write("body.skd", writeSKD(skd));
    }

    // The extra text lands inside the skeleton's geometry block. Calling again without it replaces
    // man.kf, which clears a line put there earlier.
    void writeCharacter(const char* skeletonExtra = "")
    {
        writeScript(objectBlock(std::string("[geometry] {\n3ds = man\n") + skeletonExtra
                                    + "}\n[animation] {\nindex = 0\nvue = man\ninterpolation = none\n}\n",
                                "skeleton_man")
                        + objectBlock("[geometry] {\n3ds = body\nskindata = body\n}\n", "skin_man"),
                    "man.kf");
    }

    static Vec3 skinVertex(KF_VertexAnimation& man, int vertex)
    {
        P_Mesh* body = meshSetItem(*man.getSkin()->getMeshSet(), 0);
        // The map turns a vertex number of the 3DS file into an index of the vertex buffer, so
        // tests can count vertices in file order. The position read is the one left by the last
        // deform().
        const int index = body->getSourceData()->getLocalVertexMap()[static_cast<size_t>(vertex)];
        return body->getSourceData()->getVertexBuffer().getVertexStructure(index).position;
    }
};

void expectNear(const Vec3& a, const Vec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

} // namespace

TEST_F(VertexAnimationTest, BindPoseReproducesTheSkinAndTurnedBonesBlendByWeight)
{
    writeCharacter();
    KF_VertexAnimation man("man.kf", "skeleton_man", "skin_man");
    EXPECT_EQ(man.getMeshCount(), 2);  // the bones
    EXPECT_EQ(man.getFrameCount(0), 2);
    EXPECT_FALSE(man.getSkeleton()->isDrawn());

    man.setFrame(0, 0);
    man.deform();
    expectNear(skinVertex(man, 0), Vec3(0, 0, 0));
    expectNear(skinVertex(man, 1), Vec3(1, 1, 0));  // (1, 0, 1) with y and z exchanged
    expectNear(skinVertex(man, 2), Vec3(0, 2, 0));

    // The knee turned a quarter about the up axis through (0, 1, 0): the vertex's knee share
    // (1, 0, 0) from the knee goes to (0, 0, 1), its hip share stays (1, 1, 0).
    man.setFrame(0, 1);
    man.deform();
    // The blend is 0.7 * (1, 1, 0) + 0.3 * (0, 1, 1) = (0.7, 1, 0.3). Vertex 2 lies on the turning
    // axis, so it stays put.
    expectNear(skinVertex(man, 1), Vec3(0.7f, 1.0f, 0.3f));
    expectNear(skinVertex(man, 2), Vec3(0, 2, 0));

    // Placed elsewhere, the skin follows in the vertex animation's own frame.
    man.setPosition(5, 0, 0);
    man.setFrame(0, 0);
    man.deform();
    expectNear(skinVertex(man, 1), Vec3(1, 1, 0));
}

TEST_F(VertexAnimationTest, SkinsThatDoNotFitTheSkeletonAreRefused)
{
    writeCharacter("skindata = body\n");
    EXPECT_EQ(thrownBy([] { KF_VertexAnimation("man.kf", "skeleton_man", "skin_man"); }),
              "KF: Invalid Geometry: Skeleton can't have skin data defined(man.kf)");
    // The vertex numbers are all in range and only "Elbow" differs from the skeleton's names, so
    // the refusal can come from the names alone.
    SkdFile wrongBones;
    wrongBones.skinNames = {"Body"};
    wrongBones.boneNames = {"Hip", "Elbow"};
    wrongBones.oneBone = {{0, 0, 1}, {1, 0, 1}, {2, 1, 1}};
    m_folder.write("body.skd", writeSKD(wrongBones));
    writeCharacter();
    EXPECT_EQ(thrownBy([] { KF_VertexAnimation("man.kf", "skeleton_man", "skin_man"); }),
              "KF: Invalid Geometry: Skeleton mesh objects names and .SKD object names don't match(man.kf)");
    // With the names matching again, vertex 9 of a three-vertex skin is the one misfit left.
    SkdFile farVertex = wrongBones;
    farVertex.boneNames = {"Hip", "Knee"};
    farVertex.oneBone[2].vertex = 9;
    m_folder.write("body.skd", writeSKD(farVertex));
    EXPECT_EQ(thrownBy([] { KF_VertexAnimation("man.kf", "skeleton_man", "skin_man"); }),
              "KF: Invalid Geometry: Skin vertex records name vertices or bones the files lack(man.kf)");
}
