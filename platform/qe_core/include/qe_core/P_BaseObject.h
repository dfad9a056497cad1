#pragma once
// An object placed in a container: a local transform (three orientation rows and the position,
// row vectors: v' = v x R + T), a scale along its own axes, a flag word, and the object-to-world and
// world-to-object matrices cached until the local transform or a container's changes.
//
// The world matrix of an object is its scaled local matrix times its container's world matrix
// (row vectors: applying A then B is A x B).

#include "qe_core/P_ObjectContainer.h"
#include "qe_core/P_UserData.h"
#include "yr_core/M_Matrix.h"

#include <cstddef>
#include <cstdint>

class P_Camera;
class P_Sprite;
class P_VirtualLight;
class P_VirtualObject;

// What a render's walks keep and read of every object, drawn or not, besides the class table and
// the children list (P_ObjectContainer): a base of its own, so that it lies right after those and
// ahead of the name, within the object's first cache line.
struct P_WalkedState {
    uint64_t m_executedWalk;  // the last scene walk that ran this object's hook
    uint32_t m_flags;
};

// Each object starts a cache line, so that a walk past an object it does not draw reads one line
// of it (WALKED_BYTES) instead of two or three.
class alignas(64) P_BaseObject : public P_ObjectContainer, private P_WalkedState, public P_UserData {
public:
    using Vector = M_Vector3Template<float>;
    using Matrix = M_Matrix4x3Template<float>;

    // Bits of the flag word the engine itself reads or keeps. The other bits belong to the
    // scene code (it stores its own marks there).
    enum Flags : uint32_t {
        FLAG_DRAWN = 0x1,           // drawn when its scene is rendered (a light: switched on)
        FLAG_MATRIX_CURRENT = 0x20, // the object-to-world and world-to-object matrices are up to date
    };

    // How many bytes from its start the scene's per-frame walks read of every object (its
    // class table, children, walk mark and flags): what a walk fetches ahead.
    static constexpr size_t WALKED_BYTES = 64;

    P_BaseObject();
    // Copies the transform, scale and flags; the copy is in no container and has no children.
    P_BaseObject(const P_BaseObject& other);
    P_BaseObject& operator=(const P_BaseObject&) = delete;
    ~P_BaseObject() override;

    // What the render's walks ask of every object every frame, without a cast each time.
    virtual P_VirtualObject* asVirtualObject() { return nullptr; }
    virtual P_VirtualLight* asVirtualLight() { return nullptr; }
    virtual P_Sprite* asSprite() { return nullptr; }

    // The container this object was added to, or none.
    virtual P_ObjectContainer* getOwnerContainer() const { return m_container; }
    // Adds the object at the end of a container, taking it out of its present one first.
    virtual void addTo(P_ObjectContainer* container);
    // Takes the object out of its container; nothing when it is in none.
    virtual void remove();
    virtual void setPosition(float x, float y, float z);
    virtual void setPosition(const Vector& position);
    virtual const Vector& getPosition() const { return m_local.translation; }
    // The position for writing; the matrices are marked stale first.
    virtual Vector& accessPosition();

    // The local transform (orientation rows and position). Writing it through accessLocalMatrix
    // marks the matrices stale.
    const Matrix& getLocalMatrix() const { return m_local; }
    Matrix& accessLocalMatrix();
    void setOrientation(const M_Matrix3Template<float>& orientation);

    // Per-axis scale applied before the orientation: local row i is stretched by component i.
    const Vector& getScale() const { return m_scale; }
    // The largest component: how much the object's bounding sphere grows.
    float getScaleFactor() const;
    void setScale(float scale) { setScale(Vector(scale, scale, scale)); }
    void setScale(const Vector& scale);
    // Multiplies the present scale.
    void scale(float x, float y, float z);

    // Marks this object's matrices and those of everything inside it as stale. Callers that
    // wrote the local matrix directly call it.
    void invalidateMatrices();
    // Brings the object-to-world and world-to-object matrices up to date (the containers'
    // first) and sets FLAG_MATRIX_CURRENT.
    void calculateObjectToWorldMatrix();
    bool isMatrixCurrent() const { return (m_flags & FLAG_MATRIX_CURRENT) != 0; }
    // Both bring the matrices up to date when they are stale. Inline: per-vertex hooks ask for
    // them per vertex.
    const Matrix& getObjectToWorldMatrix()
    {
        if (!isMatrixCurrent())
            calculateObjectToWorldMatrix();
        return m_objectToWorld;
    }
    const Matrix& getWorldToObjectMatrix()
    {
        if (!isMatrixCurrent())
            calculateObjectToWorldMatrix();
        return m_worldToObject;
    }

    // Changes whenever the matrices are calculated, and no two calculations of any objects give
    // the same stamp: what was derived from them holds while the stamp stays.
    uint64_t getMatrixStamp() const { return m_matrixStamp; }

    uint32_t getFlags() const { return m_flags; }
    void setFlags(uint32_t flags)
    {
        if ((flags ^ m_flags) & FLAG_DRAWN)
            drawnChanged();
        m_flags = flags;
    }
    bool isDrawn() const { return (m_flags & FLAG_DRAWN) != 0; }
    void setDrawn(bool drawn) { setFlags(drawn ? (m_flags | FLAG_DRAWN) : (m_flags & ~FLAG_DRAWN)); }

    const M_Matrix4x3Template<float>* getContainerToWorldMatrix() override { return &getObjectToWorldMatrix(); }

    // The camera of the render in progress (P_Scene::render sets it before the objects' per-frame
    // hooks run, so they can test themselves against its view volume); none outside a render.
    static P_Camera* getCamera() { return s_renderCamera; }

private:
    friend class P_Scene;

    static P_Camera* s_renderCamera;

    // Tells the container that its list of drawn children is stale.
    void drawnChanged();

    Vector m_scale{1.0f, 1.0f, 1.0f};
    P_ObjectContainer* m_container = nullptr;
    // On 16 bytes, it lies in one cache line (the object starts one): the keyframe placements
    // and the levels of detail read it of every object they place or test each frame.
    alignas(16) Matrix m_local;
    Matrix m_objectToWorld;
    Matrix m_worldToObject;
    uint64_t m_matrixStamp = 0;
};
