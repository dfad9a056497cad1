#include <scene/keyframe/MeshSet.h>

#include <gtest/gtest.h>

#include <random>

using namespace KF;

namespace {

// The split as first written: for every vertex, count for every face around it the faces that
// may share with it, move the best face's sharers to a copy, repeat. Cubic, plainly right.
void splitByCounting(st3DSMesh& mesh)
{
    const auto mayShare = [](const st3DSFace& a, const st3DSFace& b) {
        return a.material == b.material && ((a.smoothing & b.smoothing) != 0 || (a.smoothing == 0 && b.smoothing == 0));
    };
    const size_t vertexCount = mesh.vertices.size();
    std::vector<std::vector<std::pair<int, int>>> around(vertexCount);
    for (size_t f = 0; f < mesh.faces.size(); ++f)
        for (int k = 0; k < 3; ++k)
            around[static_cast<size_t>(mesh.faces[f].corners[k])].push_back({static_cast<int>(f), k});
    mesh.originMap.assign(vertexCount, -1);
    for (size_t v = 0; v < vertexCount; ++v) {
        std::vector<std::pair<int, int>> attached = around[v];
        for (;;) {
            size_t best = 0, bestCount = 0;
            for (size_t i = 0; i < attached.size(); ++i) {
                size_t count = 0;
                for (const auto& other : attached)
                    count += mayShare(mesh.faces[static_cast<size_t>(attached[i].first)], mesh.faces[static_cast<size_t>(other.first)]);
                if (count > bestCount) {
                    best = i;
                    bestCount = count;
                }
            }
            if (bestCount == attached.size())
                break;
            const st3DSFace chosen = mesh.faces[static_cast<size_t>(attached[best].first)];
            const int copy = static_cast<int>(mesh.vertices.size());
            mesh.vertices.push_back(mesh.vertices[v]);
            mesh.originMap.push_back(static_cast<int>(v));
            std::vector<std::pair<int, int>> kept;
            for (const auto& [face, corner] : attached) {
                if (mayShare(chosen, mesh.faces[static_cast<size_t>(face)]))
                    mesh.faces[static_cast<size_t>(face)].corners[corner] = copy;
                else
                    kept.push_back({face, corner});
            }
            attached = std::move(kept);
        }
    }
}

void expectSameSplit(const st3DSMesh& a, const st3DSMesh& b)
{
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(a.originMap, b.originMap);
    for (size_t f = 0; f < a.faces.size(); ++f)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(a.faces[f].corners[k], b.faces[f].corners[k]) << "face " << f << " corner " << k;
}

} // namespace

TEST(SmoothingSplit, GroupsAsTheCountingSplitDoes)
{
    const st3DSMaterial materials[3];
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        st3DSMesh mesh;
        const int vertices = 1 + static_cast<int>(random() % 6);
        // Below and above 64 corners around a vertex: both ways of counting sharers.
        const int faces = static_cast<int>(random() % (round % 2 ? 40 : 100));
        mesh.vertices.resize(static_cast<size_t>(vertices));
        for (int i = 0; i < vertices; ++i)
            mesh.vertices[static_cast<size_t>(i)].x = static_cast<float>(i);
        // Few vertices and words of few bits, so that faces crowd around vertices (a corner
        // repeated within a face included) and groups overlap, nest and tie.
        for (int f = 0; f < faces; ++f) {
            st3DSFace face;
            for (int& corner : face.corners)
                corner = static_cast<int>(random() % static_cast<unsigned>(vertices));
            face.smoothing = random() % 3 == 0 ? 0 : static_cast<uint32_t>(random() % 16);
            face.material = random() % 4 == 0 ? nullptr : &materials[random() % 3];
            mesh.faces.push_back(face);
        }
        st3DSMesh expected = mesh;
        splitByCounting(expected);
        splitSmoothingGroups(mesh);
        expectSameSplit(mesh, expected);
        for (size_t v = static_cast<size_t>(vertices); v < mesh.vertices.size(); ++v)
            EXPECT_EQ(mesh.vertices[v].x, static_cast<float>(mesh.originMap[v]));
    }
}

TEST(SmoothingSplit, OneVertexUnderAFullMeshOfFaces)
{
    // 65,534 faces around vertex 0, each with rim corners of its own. Words of one bit in three
    // groups give three vertices; words all different (every one sharing with some other) still
    // split in one pass over their groups.
    for (const bool distinct : {false, true}) {
        st3DSMesh mesh;
        const int faces = 65534;
        mesh.vertices.resize(1 + 2 * faces);
        for (int f = 0; f < faces; ++f) {
            st3DSFace face;
            face.corners[0] = 0;
            face.corners[1] = 1 + 2 * f;
            face.corners[2] = 2 + 2 * f;
            face.smoothing = distinct ? static_cast<uint32_t>(f + 1) : 1u << (f % 3);
            mesh.faces.push_back(face);
        }
        splitSmoothingGroups(mesh);
        if (!distinct) {
            ASSERT_EQ(mesh.vertices.size(), 1u + 2 * faces + 2);
            for (int f = 0; f < 6; ++f)
                EXPECT_EQ(mesh.faces[static_cast<size_t>(f)].corners[0], f % 3 == 2 ? 0 : 1 + 2 * faces + f % 3);
        }
        for (size_t v = 1 + 2 * faces; v < mesh.vertices.size(); ++v)
            EXPECT_EQ(mesh.originMap[v], 0);
    }
}
