#include "scene/keyframe/MeshSet.h"

#include "scene/keyframe/KF_Exception.h"
#include "scene/keyframe/ParallelFor.h"

#include <qe_core/P_Camera.h>
#include <qe_core/P_Mesh.h>
#include <qe_core/P_Prefetch.h>
#include <qe_core/P_VirtualLight.h>
#include <yr_core/R_Memory.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace KF {

namespace {

using Matrix4x3 = M_Matrix4x3Template<float>;

P_Mesh* createMesh(const st3DSMesh& record)
{
    auto* mesh = new P_Mesh(static_cast<int>(record.faces.size()), static_cast<int>(record.vertices.size()), 3);
    mesh->setName(record.name.c_str());
    const int first = mesh->allocateVertex(static_cast<int>(record.vertices.size()));
    P_VertexBuffer& vb = mesh->getSourceData()->getVertexBuffer();
    for (size_t i = 0; i < record.vertices.size(); ++i) {
        vb.getVertexStructure(first + static_cast<int>(i)).position = record.position(static_cast<int>(i));
        if (!record.originMap.empty() && record.originMap[i] >= 0)
            vb.setPositionLink(first + record.originMap[i], first + static_cast<int>(i));
    }
    for (const st3DSFace& face : record.faces) {
        P_PolygonBuffer::Polygon* polygon = mesh->allocatePolygon(3, nullptr, 1);
        for (int k = 0; k < 3; ++k)
            polygon->vertices[k] = first + face.corners[k];
    }
    mesh->accessLocalMatrix() = Matrix4x3::identity();
    mesh->invalidateMatrices();
    return mesh;
}

// Writes a position to a vertex and to every vertex sharing its place that is not yet marked.
void writeLinked(P_VertexBuffer& vb, int vertex, const Vector3& position, bool add)
{
    int v = vertex;
    do {
        if (!vb.m_pStatus[static_cast<size_t>(v)]) {
            P_VertexBuffer::Vertex& target = vb.getVertexStructure(v);
            target.position = add ? target.position + position : position;
            vb.m_pStatus[static_cast<size_t>(v)] = 1;
        }
        v = vb.m_pPositionLink[static_cast<size_t>(v)];
    } while (v != vertex);
}

void refreshMeshVertices(P_Mesh& mesh, const st3DSMesh& record)
{
    P_SourceData& source = *mesh.getSourceData();
    P_VertexBuffer& vb = source.getVertexBuffer();
    std::fill(vb.m_pStatus.begin(), vb.m_pStatus.end(), 0);
    const std::vector<int>& local = source.getLocalVertexMap();
    for (size_t i = 0; i < record.vertices.size(); ++i)
        writeLinked(vb, local[i], record.position(static_cast<int>(i)), false);
    mesh.accessLocalMatrix() = Matrix4x3::identity();
    mesh.invalidateMatrices();
    source.setFlags(source.getFlags() & ~P_SourceData::FLAGS_DERIVED);
}

Matrix4x3 weighted(const Matrix4x3& m, float weight, int accumulate, const Matrix4x3& current)
{
    Matrix4x3 out = m;
    if (weight != 1.0f) {
        for (Vector3& row : out.row)
            row = row * weight;
        out.translation = out.translation * weight;
    }
    if (accumulate) {
        for (int r = 0; r < 3; ++r)
            out.row[r] = out.row[r] + current.row[r];
        out.translation = out.translation + current.translation;
    }
    return out;
}

Matrix4x3 placement(const Matrix3& inverted, const Matrix3& rotation, const Vector3& position)
{
    Matrix4x3 m;
    for (int r = 0; r < 3; ++r)
        m.row[r] = Matrix3::transform(inverted.row[r], rotation.row);
    m.translation = position;
    return m;
}

void placeObject(P_BaseObject& object, const Matrix3& inverted, const Matrix3& rotation, const Vector3& position,
                 float weight, int accumulate)
{
    object.accessLocalMatrix() = weighted(placement(inverted, rotation, position), weight, accumulate,
                                          object.getLocalMatrix());
}

Matrix4x3 transformPlacement(const stMeshSet& set, const stVUEData& d, int i, int frame)
{
    const stTransformEntry& e = d.transform(i, frame);
    return placement(set.records[static_cast<size_t>(i)]->matrix, d.rotations[static_cast<size_t>(e.rotation)],
                     d.positions[static_cast<size_t>(e.position)]);
}

// Mesh i of the set's transforms placed as key frame `frame` places it.
Matrix4x3 transformPlacement(const stMeshSet& set, int i, int frame)
{
    const stVUEData& d = *set.keyframes;
    if (set.placements)
        return (*set.placements)[static_cast<size_t>(frame) * static_cast<size_t>(d.transformCount())
                                 + static_cast<size_t>(i)];
    return transformPlacement(set, d, i, frame);
}

// Writes every transformed mesh's local matrix once: placed(i, present) is mesh i's new one. A
// mesh whose new matrix has the bits it holds keeps its matrices: made again from the same local
// matrix they would be the same, and so would its children's.
template <class Placed>
void placeTransforms(stMeshSet& set, Placed placed)
{
    const int transforms = set.keyframes->transformCount();
    for (int i = 0; i < transforms; ++i) {
        // The next mesh's children, local matrix and flags, which placing it writes, and the
        // rotation it is placed by: the meshes lie apart and the frame has evicted them.
        constexpr size_t placedBytes = 192;
        if (i + 1 < transforms) {
            prefetchBytes(set.meshes[static_cast<size_t>(i + 1)], placedBytes);
            if (!set.placements)
                prefetchBytes(&set.records[static_cast<size_t>(i + 1)]->matrix, sizeof(Matrix3));
        }
        P_Mesh& mesh = *set.meshes[static_cast<size_t>(i)];
        const Matrix4x3 local = placed(i, mesh.getLocalMatrix());
        if (std::memcmp(&local, &mesh.getLocalMatrix(), sizeof local) != 0)
            mesh.accessLocalMatrix() = local;
    }
}

Vector3 cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

const char* nameOf(const NameField& field)
{
    return field.data();
}

struct SmoothingCorner {
    int face;
    int corner;
};

// Splits the vertices of one mesh. The faces around a vertex fall into groups of one material
// and one smoothing word, and faces of a group may share with exactly the same faces, so the
// choices are made per group: the face with the most sharers (the first on a tie) is the first
// face of the group with the most sharers. A group with no smoothing bits shares only with
// itself; for the others, the sharers of a material's groups are counted pair by pair or, when
// that is dearer, through sums over the subsets of the smoothing bits in use, and kept in a heap
// as groups leave. A vertex then costs its corners (log) plus the lesser of the squared groups
// and 2^b·b/2 for the b smoothing bits its material's groups use.
class SmoothingSplit {
public:
    explicit SmoothingSplit(st3DSMesh& mesh) : m_mesh(mesh) {}

    void vertex(int v, SmoothingCorner* corners, size_t count)
    {
        if (count < 2 || oneGroup(corners, count))
            return;
        if (count <= 64) {
            splitFew(v, corners, count);
            return;
        }
        group(corners, count);
        m_ranked.clear();
        for (uint32_t g = 0; g < m_groups.size(); ++g)
            if (g == m_groups[g].bucket)
                countSharers(g, m_groups[g].bucketEnd);
        std::make_heap(m_ranked.begin(), m_ranked.end());
        size_t attached = count;
        for (;;) {
            const uint32_t chosen = mostShared();
            if (m_groups[chosen].sharers == attached)
                return;
            const int copy = static_cast<int>(m_mesh.vertices.size());
            m_mesh.vertices.push_back(m_mesh.vertices[static_cast<size_t>(v)]);
            m_mesh.originMap.push_back(v);
            attached -= move(chosen, corners, copy);
        }
    }

private:
    struct Group {
        const st3DSMaterial* material;
        uint32_t smoothing;
        uint32_t firstCorner;  // position of its first corner among the vertex's corners (sorting is stable)
        uint32_t begin, end;   // its corners in m_order
        uint32_t bucket;       // first group of its material
        uint32_t bucketEnd;
        uint32_t sharers = 0;  // corners of attached groups that may share with it
        bool attached = true;

        uint32_t size() const { return end - begin; }
    };
    struct Ranked {
        uint32_t sharers, firstCorner, group;
        bool operator<(const Ranked& o) const
        {
            return sharers != o.sharers ? sharers < o.sharers : firstCorner > o.firstCorner;
        }
    };
    // Subset sums cost 2^bits·bits/2; beyond this many bits the pairs are always counted.
    static constexpr int kSubsetBits = 22;

    const st3DSFace& face(const SmoothingCorner& c) const { return m_mesh.faces[static_cast<size_t>(c.face)]; }

    bool oneGroup(const SmoothingCorner* corners, size_t count) const
    {
        const st3DSFace& f = face(corners[0]);
        for (size_t i = 1; i < count; ++i)
            if (face(corners[i]).material != f.material || face(corners[i]).smoothing != f.smoothing)
                return false;
        return true;
    }

    static bool share(const st3DSFace& a, const st3DSFace& b)
    {
        return a.material == b.material && ((a.smoothing & b.smoothing) != 0 || (a.smoothing == 0 && b.smoothing == 0));
    }

    // Up to 64 corners: each corner's sharers as a bit mask, so that a round counts them with
    // one population count per corner still attached.
    void splitFew(int v, const SmoothingCorner* corners, size_t count)
    {
        uint64_t sharers[64];
        for (size_t i = 0; i < count; ++i) {
            sharers[i] = 0;
            for (size_t j = 0; j < count; ++j)
                if (share(face(corners[i]), face(corners[j])))
                    sharers[i] |= uint64_t{1} << j;
        }
        uint64_t attached = count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
        for (;;) {
            size_t best = 0;
            int bestCount = 0;
            for (uint64_t rest = attached; rest; rest &= rest - 1) {
                const size_t i = static_cast<size_t>(std::countr_zero(rest));
                const int n = std::popcount(sharers[i] & attached);
                if (n > bestCount) {
                    best = i;
                    bestCount = n;
                }
            }
            if (bestCount == std::popcount(attached))
                return;
            const int copy = static_cast<int>(m_mesh.vertices.size());
            m_mesh.vertices.push_back(m_mesh.vertices[static_cast<size_t>(v)]);
            m_mesh.originMap.push_back(v);
            for (uint64_t moved = sharers[best] & attached; moved; moved &= moved - 1) {
                const SmoothingCorner& corner = corners[std::countr_zero(moved)];
                m_mesh.faces[static_cast<size_t>(corner.face)].corners[corner.corner] = copy;
            }
            attached &= ~sharers[best];
        }
    }

    static bool share(const Group& a, const Group& b)
    {
        return (a.smoothing & b.smoothing) != 0 || (a.smoothing == 0 && b.smoothing == 0);
    }

    static uint64_t subsetCost(uint32_t bitsInUse)
    {
        const int bits = std::popcount(bitsInUse);
        return bits > kSubsetBits ? UINT64_MAX : (uint64_t{1} << bits) * static_cast<uint64_t>(bits / 2 + 1);
    }

    // Groups sorted by material and word, so that a material's groups lie together.
    void group(const SmoothingCorner* corners, size_t count)
    {
        m_order.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            m_order[i] = i;
        const auto key = [&](uint32_t i) {
            const st3DSFace& f = face(corners[i]);
            return std::pair(reinterpret_cast<uintptr_t>(f.material), f.smoothing);
        };
        std::stable_sort(m_order.begin(), m_order.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
        m_groups.clear();
        for (uint32_t i = 0; i < count; ++i) {
            const st3DSFace& f = face(corners[m_order[i]]);
            if (i == 0 || key(m_order[i]) != key(m_order[i - 1])) {
                const bool newMaterial = m_groups.empty() || m_groups.back().material != f.material;
                const uint32_t bucket = newMaterial ? static_cast<uint32_t>(m_groups.size()) : m_groups.back().bucket;
                m_groups.push_back({f.material, f.smoothing, m_order[i], i, i, bucket, 0});
            }
            m_groups.back().end = i + 1;
        }
        for (size_t g = m_groups.size(); g-- > 0;)
            m_groups[g].bucketEnd = g + 1 == m_groups.size() || m_groups[g + 1].bucket != m_groups[g].bucket
                                        ? static_cast<uint32_t>(g + 1)
                                        : m_groups[g + 1].bucketEnd;
    }

    void rank(uint32_t g, uint32_t sharers)
    {
        m_groups[g].sharers = sharers;
        m_ranked.push_back({sharers, m_groups[g].firstCorner, g});
    }

    // Sharers of every attached group of one material, ranked anew where they changed (all of
    // them on the first count, when every sharers field is 0).
    void countSharers(uint32_t begin, uint32_t end)
    {
        m_live.clear();
        uint32_t inUse = 0;
        for (uint32_t g = begin; g < end; ++g) {
            const Group& group = m_groups[g];
            if (!group.attached)
                continue;
            if (group.smoothing == 0) {
                if (group.sharers != group.size())
                    rank(g, group.size());
                continue;
            }
            m_live.push_back(g);
            inUse |= group.smoothing;
        }
        const uint64_t live = m_live.size();
        if (live * live <= subsetCost(inUse)) {
            // Words and sizes side by side, so that the inner loop runs over two plain arrays.
            m_words.resize(m_live.size());
            m_sizes.resize(m_live.size());
            for (size_t i = 0; i < m_live.size(); ++i) {
                m_words[i] = m_groups[m_live[i]].smoothing;
                m_sizes[i] = m_groups[m_live[i]].size();
            }
            for (size_t i = 0; i < m_live.size(); ++i) {
                const uint32_t word = m_words[i];
                uint32_t sharers = 0;
                for (size_t j = 0; j < m_words.size(); ++j)
                    sharers += (m_words[j] & word) != 0 ? m_sizes[j] : 0;
                if (sharers != m_groups[m_live[i]].sharers)
                    rank(m_live[i], sharers);
            }
            return;
        }
        // Words packed onto the bits in use; within[m]: corners of groups whose word lies within m.
        // A group shares with all but those within the complement of its word.
        const auto pack = [inUse](uint32_t word) {
            uint32_t packed = 0;
            int bit = 0;
            for (uint32_t rest = inUse; rest; rest &= rest - 1, ++bit)
                if (word & rest & (~rest + 1))
                    packed |= 1u << bit;
            return packed;
        };
        const int bits = std::popcount(inUse);
        const uint32_t all = static_cast<uint32_t>((uint64_t{1} << bits) - 1);
        m_within.assign(size_t{1} << bits, 0);
        uint32_t total = 0;
        for (uint32_t g : m_live) {
            m_within[pack(m_groups[g].smoothing)] += m_groups[g].size();
            total += m_groups[g].size();
        }
        for (int bit = 0; bit < bits; ++bit) {
            const size_t half = size_t{1} << bit;
            for (size_t block = 0; block < m_within.size(); block += 2 * half)
                for (size_t m = block + half; m < block + 2 * half; ++m)
                    m_within[m] += m_within[m - half];
        }
        for (uint32_t g : m_live) {
            const uint32_t sharers = total - m_within[~pack(m_groups[g].smoothing) & all];
            if (sharers != m_groups[g].sharers)
                rank(g, sharers);
        }
    }

    uint32_t mostShared()
    {
        for (;;) {
            const Ranked top = m_ranked.front();
            const Group& g = m_groups[top.group];
            if (g.attached && g.sharers == top.sharers)
                return top.group;
            std::pop_heap(m_ranked.begin(), m_ranked.end());
            m_ranked.pop_back();
        }
    }

    // Moves the chosen group and every attached group that may share with it to the copy;
    // returns the corners moved.
    size_t move(uint32_t chosen, SmoothingCorner* corners, int copy)
    {
        const Group& c = m_groups[chosen];
        size_t moved = 0;
        m_moved.clear();
        for (uint32_t h = c.bucket; h < c.bucketEnd; ++h) {
            Group& g = m_groups[h];
            if (!g.attached || !share(c, g))
                continue;
            g.attached = false;
            m_moved.push_back(h);
            moved += g.size();
            for (uint32_t i = g.begin; i < g.end; ++i) {
                const SmoothingCorner& corner = corners[m_order[i]];
                m_mesh.faces[static_cast<size_t>(corner.face)].corners[corner.corner] = copy;
            }
        }
        const size_t before = m_ranked.size();
        uint64_t live = 0;
        uint32_t inUse = 0;
        for (uint32_t h = c.bucket; h < c.bucketEnd; ++h)
            if (m_groups[h].attached && m_groups[h].smoothing) {
                ++live;
                inUse |= m_groups[h].smoothing;
            }
        // Taking off what the moved groups gave costs no more, over all rounds, than the first
        // count pair by pair; counting afresh costs subset sums over the fewer bits left.
        if (live * m_moved.size() <= subsetCost(inUse)) {
            for (uint32_t h = c.bucket; h < c.bucketEnd; ++h) {
                Group& g = m_groups[h];
                if (!g.attached || !g.smoothing)
                    continue;
                uint32_t lost = 0;
                for (uint32_t m : m_moved)
                    lost += (m_groups[m].smoothing & g.smoothing) != 0 ? m_groups[m].size() : 0;
                if (lost)
                    rank(h, g.sharers - lost);
            }
        } else {
            countSharers(c.bucket, c.bucketEnd);
        }
        for (size_t i = before; i < m_ranked.size(); ++i)
            std::push_heap(m_ranked.begin(), m_ranked.begin() + static_cast<ptrdiff_t>(i) + 1);
        return moved;
    }

    st3DSMesh& m_mesh;
    std::vector<uint32_t> m_order;
    std::vector<Group> m_groups;
    std::vector<uint32_t> m_live;
    std::vector<uint32_t> m_words, m_sizes;
    std::vector<uint32_t> m_moved;
    std::vector<uint32_t> m_within;
    std::vector<Ranked> m_ranked;
};

} // namespace

stMeshSet::~stMeshSet()
{
    for (P_Mesh* mesh : meshes)
        delete mesh;
}

void splitSmoothingGroups(st3DSMesh& mesh)
{
    const size_t vertexCount = mesh.vertices.size();
    // Corners around each vertex (face, corner), in face order: offsets into one array.
    std::vector<uint32_t> first(vertexCount + 1, 0);
    for (const st3DSFace& face : mesh.faces)
        for (int k = 0; k < 3; ++k)
            ++first[static_cast<size_t>(face.corners[k]) + 1];
    for (size_t v = 0; v < vertexCount; ++v)
        first[v + 1] += first[v];
    std::vector<SmoothingCorner> corners(first[vertexCount]);
    {
        std::vector<uint32_t> next(first.begin(), first.end() - 1);
        for (size_t f = 0; f < mesh.faces.size(); ++f)
            for (int k = 0; k < 3; ++k)
                corners[next[static_cast<size_t>(mesh.faces[f].corners[k])]++] = {static_cast<int>(f), k};
    }
    mesh.originMap.assign(vertexCount, -1);
    SmoothingSplit split(mesh);
    for (size_t v = 0; v < vertexCount; ++v)
        split.vertex(static_cast<int>(v), corners.data() + first[v], first[v + 1] - first[v]);
}

std::unique_ptr<stMeshSet> buildMeshSet(st3DSScene& scene, const stVUEData& keyframes, int smooth, const char* fileName)
{
    // Each record and each mesh is its own: they are done side by side.
    if (smooth)
        parallelFor(scene.meshes.size(), [&scene](size_t i) { splitSmoothingGroups(*scene.meshes[i]); });
    auto set = std::make_unique<stMeshSet>();
    set->scene = &scene;
    set->keyframes = &keyframes;
    auto add = [&](const st3DSMesh* record, const NameField& name) {
        if (!record)
            throwInvalidGeometry(R_STR("VUE object \"%s\" has no mesh in \"%s\"", nameOf(name), fileName));
        set->records.push_back(record);
    };
    for (int i = 0; i < keyframes.transformCount(); ++i)
        add(keyframes.transformMeshes[static_cast<size_t>(i)], keyframes.transformNames[static_cast<size_t>(i)]);
    for (int i = 0; i < keyframes.morphCount(); ++i)
        add(keyframes.morphMeshes[static_cast<size_t>(i)], keyframes.morphNames[static_cast<size_t>(i)]);
    set->meshes.resize(set->records.size());
    parallelFor(set->records.size(), [&set](size_t i) { set->meshes[i] = createMesh(*set->records[i]); });
    checkMorphTargets(*set, keyframes, fileName);
    return set;
}

void checkMorphTargets(const stMeshSet& set, const stVUEData& keyframes, const char* fileName)
{
    const size_t transforms = static_cast<size_t>(keyframes.transformCount());
    for (int i = 0; i < keyframes.morphCount(); ++i) {
        const size_t vertices = set.records[transforms + static_cast<size_t>(i)]->vertices.size();
        for (int f = 0; f < keyframes.frameCount; ++f) {
            const stMorphEntry& e = keyframes.morph(i, f);
            for (int t = 0; t < e.targetCount; ++t)
                if (set.scene->meshes[static_cast<size_t>(e.targetMesh[t])]->vertices.size() != vertices)
                    throwInvalidGeometry(R_STR("Morph targets of \"%s\" differ in vertex count in \"%s\"",
                                               nameOf(keyframes.morphNames[static_cast<size_t>(i)]), fileName));
        }
    }
}

void prepareMeshSet(stMeshSet& set, st3DSScene& scene, stVUEData& keyframes, int transform, int translate, float scale)
{
    // Each record, and then each mesh from its record, is its own (the meshes are in no
    // container yet): they are done side by side.
    parallelFor(scene.meshes.size(), [&scene, transform, translate, scale](size_t r) {
        st3DSMesh& m = *scene.meshes[r];
        // One pass over the vertices: moved to the pivot (when asked), then scaled. Less zero
        // leaves every coordinate as it is, so one loop serves both.
        const Vector3 origin = translate ? m.pivot : Vector3{};
        for (st3DSVertex& v : m.vertices) {
            v.x = (v.x - origin.x) * scale;
            v.y = (v.y - origin.y) * scale;
            v.z = (v.z - origin.z) * scale;
        }
        if (translate)
            m.centre = m.centre - m.pivot;
        if (!transform)
            m.matrix = Matrix3::identityOrientation();
        m.matrix.invert();
        m.centre = m.centre * scale;
        m.pivot = m.pivot * scale;
    });
    parallelFor(set.meshes.size(), [&set](size_t i) { refreshMeshVertices(*set.meshes[i], *set.records[i]); });
    scaleKeyframePositions(keyframes, scale);
    flipMeshSetWinding(set);
}

void flipMeshSetWinding(stMeshSet& set)
{
    for (P_Mesh* mesh : set.meshes)
        for (P_PolygonBuffer::Polygon& polygon : mesh->getSourceData()->getPolygonBuffer().m_pPolygon)
            if (polygon.getCornerCount() == 3)
                std::swap(polygon.vertices[1], polygon.vertices[2]);
}

std::unique_ptr<stMeshSet> cloneMeshSet(const stMeshSet& set)
{
    auto clone = std::make_unique<stMeshSet>();
    clone->scene = set.scene;
    clone->keyframes = set.keyframes;
    clone->placements = set.placements;
    clone->records = set.records;
    for (const P_Mesh* mesh : set.meshes) {
        clone->meshes.push_back(mesh->duplicate());
        clone->meshes.back()->setName(mesh->getName());
    }
    return clone;
}

std::vector<Matrix4x3> transformPlacements(const stMeshSet& set, const stVUEData& keyframes)
{
    const int transforms = keyframes.transformCount();
    std::vector<Matrix4x3> placements;
    placements.reserve(static_cast<size_t>(keyframes.frameCount) * static_cast<size_t>(transforms));
    for (int frame = 0; frame < keyframes.frameCount; ++frame)
        for (int i = 0; i < transforms; ++i)
            placements.push_back(transformPlacement(set, keyframes, i, frame));
    return placements;
}

P_Mesh* meshSetItem(const stMeshSet& set, int i)
{
    return i >= 0 && i < set.objectCount() ? set.meshes[static_cast<size_t>(i)] : nullptr;
}

void addMeshSetTo(const stMeshSet& set, P_ObjectContainer* container)
{
    for (P_Mesh* mesh : set.meshes)
        mesh->addTo(container);
}

void removeMeshSet(const stMeshSet& set)
{
    for (P_Mesh* mesh : set.meshes)
        mesh->remove();
}

namespace {

void setMorphFrame(stMeshSet& set, int frame, float weight, int accumulate)
{
    const stVUEData& d = *set.keyframes;
    const int transforms = d.transformCount();
    for (int i = 0; i < d.morphCount(); ++i) {
        P_Mesh& mesh = *set.meshes[static_cast<size_t>(transforms + i)];
        const stMorphEntry& e = d.morph(i, frame);
        placeObject(mesh, set.records[static_cast<size_t>(transforms + i)]->matrix,
                    d.rotations[static_cast<size_t>(e.rotation)], d.positions[static_cast<size_t>(e.position)], weight,
                    accumulate);
        const st3DSMesh* targets[4];
        float weights[4];
        for (int t = 0; t < 4; ++t) {
            const bool present = t < e.targetCount;
            targets[t] = set.scene->meshes[static_cast<size_t>(e.targetMesh[present ? t : 0])].get();
            weights[t] = present ? e.weights[t] : 0.0f;
        }
        P_SourceData& source = *mesh.getSourceData();
        P_VertexBuffer& vb = source.getVertexBuffer();
        std::fill(vb.m_pStatus.begin(), vb.m_pStatus.end(), 0);
        const std::vector<int>& local = source.getLocalVertexMap();
        for (size_t v = 0; v < targets[0]->vertices.size(); ++v) {
            Vector3 p;
            for (int t = 0; t < 4; ++t)
                p = p + targets[t]->position(static_cast<int>(v)) * weights[t];
            if (weight != 1.0f)
                p = p * weight;
            writeLinked(vb, local[v], p, accumulate != 0);
        }
        source.setFlags(source.getFlags() & ~P_SourceData::FLAGS_DERIVED);
    }
}

}  // namespace

void setMeshSetFrame(stMeshSet& set, int frame, float weight, int accumulate)
{
    placeTransforms(set, [&](int i, const Matrix4x3& present) {
        return weighted(transformPlacement(set, i, frame), weight, accumulate, present);
    });
    setMorphFrame(set, frame, weight, accumulate);
}

void setMeshSetFrames(stMeshSet& set, int first, float firstWeight, int second, float secondWeight, int accumulate)
{
    placeTransforms(set, [&](int i, const Matrix4x3& present) {
        const Matrix4x3 placedFirst = weighted(transformPlacement(set, i, first), firstWeight, accumulate, present);
        return weighted(transformPlacement(set, i, second), secondWeight, 1, placedFirst);
    });
    // Each morph mesh is written by its own entry alone, so the two frames' morphs may follow
    // both frames' transforms.
    setMorphFrame(set, first, firstWeight, accumulate);
    setMorphFrame(set, second, secondWeight, 1);
}

Matrix3 lookAtBasis(const Vector3& p, const Vector3& q)
{
    const auto unit = [](const Vector3& v) {
        const float length = std::sqrt(Vector3::dot(v, v));
        return length > 0.0f ? v * (1.0f / length) : Vector3();
    };
    Vector3 forward = unit(q - p);
    if (forward == Vector3())
        forward = {0, 1, 0};
    const Vector3 yAxis(0, 1, 0), zAxis(0, 0, 1);
    Vector3 up = unit(yAxis - forward * Vector3::dot(forward, yAxis));
    if (up == Vector3())
        up = unit(zAxis - forward * Vector3::dot(forward, zAxis));
    return Matrix3(cross(up, forward), up, forward);
}

void setCameraFrame(P_Camera& camera, const stVUEData& keyframes, int frame, float weight, int accumulate)
{
    const stCameraEntry& e = keyframes.camera[static_cast<size_t>(frame)];
    const Vector3& p = keyframes.positions[static_cast<size_t>(e.position)];
    const Matrix3 basis = lookAtBasis(p, keyframes.positions[static_cast<size_t>(e.target)]);
    const float a = -e.roll * 0.017453292f;
    const float c = std::cos(a), s = std::sin(a);
    Matrix4x3 m;
    m.row[0] = basis.row[0] * c + basis.row[1] * s;
    m.row[1] = basis.row[0] * -s + basis.row[1] * c;
    m.row[2] = basis.row[2];
    m.translation = p;
    camera.accessLocalMatrix() = weighted(m, weight, accumulate, camera.getLocalMatrix());
    camera.invalidateMatrices();
}

void setLightFrame(P_VirtualLight& light, int index, const stVUEData& keyframes, int frame, float weight, int accumulate)
{
    const stLightEntry& e = keyframes.light(index, frame);
    Vector3 position = keyframes.positions[static_cast<size_t>(e.position)];
    if (weight != 1.0f)
        position = position * weight;
    if (accumulate)
        position = position + light.getPosition();
    light.setPosition(position);
    const Vector3& colour = keyframes.colours[static_cast<size_t>(e.colour)];
    const auto channel = [](float value) {
        // Truncated towards zero and kept to its low 8 bits, as the colour's bytes were.
        const float scaled = value * 255.0f;
        const auto whole = std::isfinite(scaled) && std::fabs(scaled) < 2147483648.0f ? static_cast<int32_t>(scaled) : 0;
        return static_cast<float>(whole & 0xFF);
    };
    light.setColor(G_FColor(channel(colour.x), channel(colour.y), channel(colour.z), light.getColor().a));
}

} // namespace KF
