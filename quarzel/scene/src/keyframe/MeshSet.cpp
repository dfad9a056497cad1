#include "scene/keyframe/MeshSet.h"

#include "scene/keyframe/KF_Exception.h"

#include <qe_core/P_Camera.h>
#include <qe_core/P_Mesh.h>
#include <qe_core/P_VirtualLight.h>
#include <yr_core/R_Memory.h>

#include <cmath>
#include <cstring>

namespace KF {

namespace {

using Matrix4x3 = M_Matrix4x3Template<float>;

bool mayShare(const st3DSFace& a, const st3DSFace& b)
{
    return a.material == b.material && ((a.smoothing & b.smoothing) != 0 || (a.smoothing == 0 && b.smoothing == 0));
}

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

void placeObject(P_BaseObject& object, const Matrix3& inverted, const Matrix3& rotation, const Vector3& position,
                 float weight, int accumulate)
{
    Matrix4x3 m;
    for (int r = 0; r < 3; ++r)
        m.row[r] = Matrix3::transform(inverted.row[r], rotation.row);
    m.translation = position;
    object.accessLocalMatrix() = weighted(m, weight, accumulate, object.getLocalMatrix());
    object.invalidateMatrices();
}

Vector3 cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

const char* nameOf(const NameField& field)
{
    return field.data();
}

} // namespace

stMeshSet::~stMeshSet()
{
    for (P_Mesh* mesh : meshes)
        delete mesh;
}

void splitSmoothingGroups(st3DSMesh& mesh)
{
    using Corner = std::pair<int, int>;  // a face and the corner of it that names the vertex
    const size_t vertexCount = mesh.vertices.size();
    // The corners around each vertex in one list, vertex by vertex, each vertex's in face order:
    // a list per vertex would cost an allocation per vertex.
    std::vector<size_t> first(vertexCount + 1, 0);
    for (const st3DSFace& face : mesh.faces)
        for (int k = 0; k < 3; ++k)
            ++first[static_cast<size_t>(face.corners[k]) + 1];
    for (size_t v = 0; v < vertexCount; ++v)
        first[v + 1] += first[v];
    std::vector<Corner> around(first[vertexCount]);
    std::vector<size_t> filled(first.begin(), first.end() - 1);
    for (size_t f = 0; f < mesh.faces.size(); ++f)
        for (int k = 0; k < 3; ++k)
            around[filled[static_cast<size_t>(mesh.faces[f].corners[k])]++] = {static_cast<int>(f), k};
    mesh.originMap.assign(vertexCount, -1);
    std::vector<Corner> attached, kept;
    for (size_t v = 0; v < vertexCount; ++v) {
        attached.assign(around.begin() + static_cast<std::ptrdiff_t>(first[v]),
                        around.begin() + static_cast<std::ptrdiff_t>(first[v + 1]));
        for (;;) {
            size_t best = 0, bestCount = 0;
            for (size_t i = 0; i < attached.size(); ++i) {
                size_t count = 0;
                for (const auto& other : attached)
                    count += mayShare(mesh.faces[static_cast<size_t>(attached[i].first)],
                                      mesh.faces[static_cast<size_t>(other.first)]);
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
            kept.clear();
            for (const auto& [face, corner] : attached) {
                if (mayShare(chosen, mesh.faces[static_cast<size_t>(face)]))
                    mesh.faces[static_cast<size_t>(face)].corners[corner] = copy;
                else
                    kept.push_back({face, corner});
            }
            attached.swap(kept);
        }
    }
}

std::unique_ptr<stMeshSet> buildMeshSet(st3DSScene& scene, const stVUEData& keyframes, int smooth, const char* fileName)
{
    if (smooth)
        for (auto& mesh : scene.meshes)
            splitSmoothingGroups(*mesh);
    auto set = std::make_unique<stMeshSet>();
    set->scene = &scene;
    set->keyframes = &keyframes;
    auto add = [&](const st3DSMesh* record, const NameField& name) {
        if (!record)
            throwInvalidGeometry(R_STR("VUE object \"%s\" has no mesh in \"%s\"", nameOf(name), fileName));
        set->records.push_back(record);
        set->meshes.push_back(createMesh(*record));
    };
    for (int i = 0; i < keyframes.transformCount(); ++i)
        add(keyframes.transformMeshes[static_cast<size_t>(i)], keyframes.transformNames[static_cast<size_t>(i)]);
    for (int i = 0; i < keyframes.morphCount(); ++i) {
        add(keyframes.morphMeshes[static_cast<size_t>(i)], keyframes.morphNames[static_cast<size_t>(i)]);
        const size_t vertices = keyframes.morphMeshes[static_cast<size_t>(i)]->vertices.size();
        for (int f = 0; f < keyframes.frameCount; ++f) {
            const stMorphEntry& e = keyframes.morph(i, f);
            for (int t = 0; t < e.targetCount; ++t)
                if (scene.meshes[static_cast<size_t>(e.targetMesh[t])]->vertices.size() != vertices)
                    throwInvalidGeometry(R_STR("Morph targets of \"%s\" differ in vertex count in \"%s\"",
                                               nameOf(keyframes.morphNames[static_cast<size_t>(i)]), fileName));
        }
    }
    return set;
}

void prepareMeshSet(stMeshSet& set, st3DSScene& scene, stVUEData& keyframes, int transform, int translate, float scale)
{
    for (auto& record : scene.meshes) {
        st3DSMesh& m = *record;
        if (translate) {
            for (st3DSVertex& v : m.vertices) {
                v.x -= m.pivot.x;
                v.y -= m.pivot.y;
                v.z -= m.pivot.z;
            }
            m.centre = m.centre - m.pivot;
        }
        if (!transform)
            m.matrix = Matrix3::identityOrientation();
        m.matrix.invert();
        for (st3DSVertex& v : m.vertices) {
            v.x *= scale;
            v.y *= scale;
            v.z *= scale;
        }
        m.centre = m.centre * scale;
        m.pivot = m.pivot * scale;
    }
    for (int i = 0; i < set.objectCount(); ++i)
        refreshMeshVertices(*set.meshes[static_cast<size_t>(i)], *set.records[static_cast<size_t>(i)]);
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
    clone->records = set.records;
    for (const P_Mesh* mesh : set.meshes) {
        clone->meshes.push_back(mesh->duplicate());
        clone->meshes.back()->setName(mesh->getName());
    }
    return clone;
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

void setMeshSetFrame(stMeshSet& set, int frame, float weight, int accumulate)
{
    const stVUEData& d = *set.keyframes;
    const int transforms = d.transformCount();
    for (int i = 0; i < transforms; ++i) {
        const stTransformEntry& e = d.transform(i, frame);
        placeObject(*set.meshes[static_cast<size_t>(i)], set.records[static_cast<size_t>(i)]->matrix,
                    d.rotations[static_cast<size_t>(e.rotation)], d.positions[static_cast<size_t>(e.position)], weight,
                    accumulate);
    }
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
