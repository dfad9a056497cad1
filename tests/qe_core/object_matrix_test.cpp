#include "qe_core/P_BaseObject.h"
#include "qe_core/P_Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using Vector = M_Vector3Template<float>;
using Matrix = M_Matrix4x3Template<float>;

void expectNear(const Vector& actual, const Vector& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

M_Matrix3Template<float> rotationZ(float angle)
{
    M_Matrix3Template<float> m;
    m.setRotationZ(angle);
    return m;
}

}  // namespace

// Row vectors: a child's local transform applies first, then its container's (A then B = A x B).
TEST(ObjectMatrix, ChildTransformAppliesBeforeItsContainers)
{
    P_Scene scene;
    P_BaseObject parent, child;
    parent.addTo(&scene);
    child.addTo(&parent);
    parent.setOrientation(rotationZ(static_cast<float>(M_PI / 2)));  // x -> y
    parent.setPosition(10, 0, 0);
    child.setPosition(1, 0, 0);

    // (1, 0, 0) in the child: moved to (2, 0, 0), turned to (0, 2, 0), moved to (10, 2, 0).
    expectNear(transformPoint(Vector(1, 0, 0), child.getObjectToWorldMatrix()), Vector(10, 2, 0));
    // And back again.
    expectNear(transformPoint(Vector(10, 2, 0), child.getWorldToObjectMatrix()), Vector(1, 0, 0));
}

// Scale stretches the object's own axes before it is turned and placed.
TEST(ObjectMatrix, ScaleStretchesTheLocalAxes)
{
    P_BaseObject object;
    object.setPosition(0, 5, 0);
    object.setScale(3.0f);
    expectNear(transformPoint(Vector(1, 1, 1), object.getObjectToWorldMatrix()), Vector(3, 8, 3));

    // A unit box stretched into a tunnel, then turned a quarter about z.
    P_BaseObject box;
    box.scale(5, 5, 200);
    expectNear(transformPoint(Vector(0.5f, -0.5f, 0.5f), box.getObjectToWorldMatrix()), Vector(2.5f, -2.5f, 100));
    box.setOrientation(rotationZ(static_cast<float>(M_PI / 2)));  // x -> y
    box.scale(2, 1, 1);
    expectNear(transformPoint(Vector(1, 0, 0), box.getObjectToWorldMatrix()), Vector(0, 10, 0));
    EXPECT_EQ(box.getScaleFactor(), 200.0f);
}

// Every way of changing a transform clears the matrix-current bit of the object and of what
// is inside it, so nothing keeps a stale world position.
TEST(ObjectMatrix, ChangesMarkTheObjectAndItsChildrenStale)
{
    P_Scene scene;
    P_BaseObject parent, child, grandchild;
    parent.addTo(&scene);
    child.addTo(&parent);
    grandchild.addTo(&child);

    const std::function<void()> changes[] = {
        [&] { parent.setPosition(1, 2, 3); },
        [&] { parent.setPosition(Vector(4, 5, 6)); },
        [&] { parent.accessPosition().x += 1; },
        [&] { parent.accessLocalMatrix().row[0] = Vector(2, 0, 0); },
        [&] { parent.setScale(0.5f); },
        [&] { parent.setOrientation(rotationZ(0.3f)); },
        [&] { parent.invalidateMatrices(); },
    };
    for (const auto& change : changes) {
        grandchild.calculateObjectToWorldMatrix();
        ASSERT_TRUE(parent.isMatrixCurrent() && child.isMatrixCurrent() && grandchild.isMatrixCurrent());
        ASSERT_EQ(grandchild.getFlags() & P_BaseObject::FLAG_MATRIX_CURRENT, 0x20u);
        change();
        EXPECT_FALSE(parent.isMatrixCurrent());
        EXPECT_FALSE(child.isMatrixCurrent());
        EXPECT_FALSE(grandchild.isMatrixCurrent());
    }
    // The recomputed matrix sees the last change.
    const Matrix& world = grandchild.getObjectToWorldMatrix();
    expectNear(world.translation, parent.getObjectToWorldMatrix().translation);
}

TEST(ObjectMatrix, MovingToAnotherContainerTakesItsTransform)
{
    P_Scene scene;
    P_BaseObject a, b, child;
    a.addTo(&scene);
    b.addTo(&scene);
    a.setPosition(100, 0, 0);
    b.setPosition(0, 100, 0);
    child.addTo(&a);
    expectNear(child.getObjectToWorldMatrix().translation, Vector(100, 0, 0));
    child.addTo(&b);
    expectNear(child.getObjectToWorldMatrix().translation, Vector(0, 100, 0));
    child.remove();
    expectNear(child.getObjectToWorldMatrix().translation, Vector(0, 0, 0));
}
