#include "qe_core/P_MappingObject.h"

#include "qe_core/P_BasePipeline.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_VirtualLight.h"

#include <cmath>

namespace {

using Vector = M_Vector3Template<float>;
using Matrix3 = M_Matrix3Template<float>;

Vector unit(const Vector& v)
{
    const float length = std::sqrt(Vector::dot(v, v));
    return length > 0.0f ? v * (1.0f / length) : Vector();
}

Vector cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The first light that is on, searching the containers' children depth first.
P_VirtualLight* firstLight(const P_ObjectContainer& container)
{
    for (P_BaseObject* object = container.getFirstObject(); object; object = container.getNextObject(object)) {
        // Called for every vertex batch of a mapped material: no run-time type search.
        if (P_VirtualLight* light = object->asVirtualLight(); light && light->isOn())
            return light;
        if (P_VirtualLight* inside = firstLight(*object))
            return inside;
    }
    return nullptr;
}

const P_ObjectContainer* sceneOf(P_BaseObject& object)
{
    const P_ObjectContainer* top = &object;
    for (P_ObjectContainer* up = object.getOwnerContainer(); up;) {
        top = up;
        auto* owner = dynamic_cast<P_BaseObject*>(up);
        up = owner ? owner->getOwnerContainer() : nullptr;
    }
    return top;
}

// Writes the coordinates of each vertex from its normal expressed in the frame whose rows are
// `frame` (object space to that frame).
void mapNormals(int first, int end, P_BasePipeline& pipeline, const Matrix3& frame, int set)
{
    for (int i = first; i < end; ++i) {
        Vector n;
        pipeline.getVertexNormal(n, i);
        const Vector m = unit(Matrix3::transform(n, frame.row));
        P_VertexBuffer::UV* uv = pipeline.getVertexUVPointer(i);
        uv[set] = P_VertexBuffer::UV(0.5f + 0.5f * m.x, 0.5f - 0.5f * m.y);
    }
}

// The object-to-world rotation followed by the world-to-frame rotation given by its rows.
Matrix3 objectToFrame(P_VirtualObject& object, const Vector (&frameRows)[3])
{
    const M_Matrix4x3Template<float>& world = object.getObjectToWorldMatrix();
    // Row vectors: n_frame = (n x W) x F^T, with F's rows the frame's axes in the world.
    Matrix3 out;
    for (int r = 0; r < 3; ++r) {
        const Vector w = world.row[r];
        out.row[r] = {Vector::dot(w, frameRows[0]), Vector::dot(w, frameRows[1]), Vector::dot(w, frameRows[2])};
    }
    return out;
}

} // namespace

P_MappingObject::~P_MappingObject() = default;
P_EnvironmentMapping::~P_EnvironmentMapping() = default;
P_PhongMapping::~P_PhongMapping() = default;

void P_EnvironmentMapping::execute(int first, int end, P_BasePipeline& pipeline)
{
    if (!m_object || !m_camera)
        return;
    const M_Matrix4x3Template<float>& view = m_camera->getObjectToWorldMatrix();
    mapNormals(first, end, pipeline, objectToFrame(*m_object, view.row), m_coordinateSet);
}

void P_PhongMapping::execute(int first, int end, P_BasePipeline& pipeline)
{
    if (!m_object || !m_camera)
        return;
    P_VirtualLight* light = firstLight(*sceneOf(*m_object));
    if (!light) {
        P_EnvironmentMapping view;
        view.m_object = m_object;
        view.m_camera = m_camera;
        view.m_coordinateSet = m_coordinateSet;
        view.execute(first, end, pipeline);
        return;
    }
    const Vector from = m_object->getObjectToWorldMatrix().translation;
    const Vector to = light->getObjectToWorldMatrix().translation;
    // Looking from the object towards the light, up taken from y (from z along y).
    const Vector forward = unit(to - from);
    Vector up = unit(Vector(0, 1, 0) - forward * Vector::dot(forward, Vector(0, 1, 0)));
    if (up == Vector())
        up = unit(Vector(0, 0, 1) - forward * Vector::dot(forward, Vector(0, 0, 1)));
    const Vector rows[3] = {cross(up, forward), up, forward};
    mapNormals(first, end, pipeline, objectToFrame(*m_object, rows), m_coordinateSet);
}

P_ActionObject* P_Material::getEnvironmentMapping()
{
    static P_EnvironmentMapping mapping;
    return &mapping;
}

P_ActionObject* P_Material::getPhongMapping()
{
    static P_PhongMapping mapping;
    return &mapping;
}
