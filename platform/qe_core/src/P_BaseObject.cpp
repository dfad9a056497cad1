/*
 * Keeps an object's place in a tree of containers and the matrices that follow from it. The
 * setters change only the local matrix or the scale and clear the current flag down the subtree;
 * calculateObjectToWorldMatrix later combines them with the container's matrix and sets the flag
 * again. Linking and unlinking clear the flag too, since they change the chain of containers the
 * world matrix is built from.
 */
#include "qe_core/P_BaseObject.h"

#include "qe_core/P_MatrixMath.h"

#include <algorithm>
#include <atomic>
#include <cmath>

static_assert(sizeof(P_ObjectContainer) + sizeof(P_WalkedState) <= P_BaseObject::WALKED_BYTES,
              "the walks' fetch ahead must cover the walked state");

P_BaseObject::P_BaseObject() : P_WalkedState{0, FLAG_DRAWN} {}

// Children are not copied, and the matrix flag is cleared because the world matrices are not
// copied either.
P_BaseObject::P_BaseObject(const P_BaseObject& other)
    : P_ObjectContainer(), P_WalkedState{0, other.m_flags & ~FLAG_MATRIX_CURRENT}, P_UserData(other),
      m_scale(other.m_scale), m_local(other.m_local)
{
}

P_Camera* P_BaseObject::s_renderCamera = nullptr;

P_BaseObject::~P_BaseObject()
{
    remove();
}

void P_BaseObject::addTo(P_ObjectContainer* container)
{
    // Already the last child there: taken out and added again it would stand where it stands,
    // and the container's walks would have to make their lists anew.
    if (container && container == m_container && container->m_objects.back() == this) {
        invalidateMatrices();
        return;
    }
    remove();
    if (!container)
        return;
    container->link(this);
    m_container = container;
    invalidateMatrices();
}

void P_BaseObject::remove()
{
    if (!m_container)
        return;
    m_container->unlink(this);
    m_container = nullptr;
    invalidateMatrices();
}

void P_BaseObject::setPosition(float x, float y, float z)
{
    setPosition(Vector(x, y, z));
}

void P_BaseObject::setPosition(const Vector& position)
{
    m_local.translation = position;
    invalidateMatrices();
}

// The flag is cleared before the caller writes through the reference. A write made after the
// matrices were calculated again goes unnoticed, so fetch the reference anew for each change.
P_BaseObject::Vector& P_BaseObject::accessPosition()
{
    invalidateMatrices();
    return m_local.translation;
}

P_BaseObject::Matrix& P_BaseObject::accessLocalMatrix()
{
    invalidateMatrices();
    return m_local;
}

void P_BaseObject::setOrientation(const M_Matrix3Template<float>& orientation)
{
    for (int i = 0; i < 3; ++i)
        m_local.row[i] = orientation.row[i];
    invalidateMatrices();
}

// The largest axis scale by size, so a mirrored axis counts too: (1, -3, 2) gives 3.
float P_BaseObject::getScaleFactor() const
{
    return std::max({std::fabs(m_scale.x), std::fabs(m_scale.y), std::fabs(m_scale.z)});
}

void P_BaseObject::setScale(const Vector& scale)
{
    m_scale = scale;
    invalidateMatrices();
}

void P_BaseObject::scale(float x, float y, float z)
{
    setScale(Vector(m_scale.x * x, m_scale.y * y, m_scale.z * z));
}

void P_BaseObject::invalidateMatrices()
{
    m_flags &= ~FLAG_MATRIX_CURRENT;
    for (unsigned i = 0; i < getObjectCount(); ++i)
        getObject(i)->invalidateMatrices();
}

void P_BaseObject::calculateObjectToWorldMatrix()
{
    // Scaling the rows stretches the object along its own axes; the translation stays as it is.
    Matrix scaled = m_local;
    scaled.row[0] = scaled.row[0] * m_scale.x;
    scaled.row[1] = scaled.row[1] * m_scale.y;
    scaled.row[2] = scaled.row[2] * m_scale.z;
    const Matrix* containerToWorld = m_container ? m_container->getContainerToWorldMatrix() : nullptr;
    m_objectToWorld = containerToWorld ? P_multiply(scaled, *containerToWorld) : scaled;
    m_worldToObject = P_invert(m_objectToWorld);
    // The counter is shared by all objects, so each calculation gets its own stamp, starting at 1.
    static std::atomic<uint64_t> calculations{0};
    m_matrixStamp = calculations.fetch_add(1, std::memory_order_relaxed) + 1;
    m_flags |= FLAG_MATRIX_CURRENT;
}
