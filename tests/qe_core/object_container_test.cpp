#include "qe_core/P_Scene.h"
#include "qe_core/P_VirtualObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

std::vector<P_BaseObject*> children(const P_ObjectContainer& container)
{
    std::vector<P_BaseObject*> list;
    for (P_BaseObject* o = container.getFirstObject(); o; o = container.getNextObject(o))
        list.push_back(o);
    return list;
}

// Counts its hook calls and runs an optional action inside the hook.
class Probe : public P_VirtualObject {
public:
    int executeAlways() override
    {
        ++calls;
        if (action)
            action();
        return 1;
    }
    int calls = 0;
    std::function<void()> action;
};

}  // namespace

TEST(ObjectContainer, KeepsOrderAndMovesObjectsBetweenContainers)
{
    P_Scene scene, other;
    P_BaseObject a, b, c;
    a.addTo(&scene);
    b.addTo(&scene);
    c.addTo(&scene);
    EXPECT_EQ(children(scene), (std::vector<P_BaseObject*>{&a, &b, &c}));
    EXPECT_EQ(b.getOwnerContainer(), &scene);

    // Adding to another container takes the object out of the first.
    b.addTo(&other);
    EXPECT_EQ(children(scene), (std::vector<P_BaseObject*>{&a, &c}));
    EXPECT_EQ(children(other), (std::vector<P_BaseObject*>{&b}));
    // Re-adding puts it at the end.
    a.addTo(&scene);
    EXPECT_EQ(children(scene), (std::vector<P_BaseObject*>{&c, &a}));

    c.remove();
    c.remove();  // nothing the second time
    EXPECT_EQ(c.getOwnerContainer(), nullptr);
    EXPECT_EQ(children(scene), (std::vector<P_BaseObject*>{&a}));
    EXPECT_EQ(scene.getNextObject(&c), nullptr);
}

TEST(ObjectContainer, DestructionUnlinksBothWays)
{
    P_Scene scene;
    P_BaseObject kept;
    {
        P_BaseObject gone;
        gone.addTo(&scene);
        kept.addTo(&scene);
    }
    EXPECT_EQ(children(scene), (std::vector<P_BaseObject*>{&kept}));

    P_BaseObject child;
    {
        P_BaseObject parent;
        child.addTo(&parent);
    }
    EXPECT_EQ(child.getOwnerContainer(), nullptr);
    {
        P_Scene shortLived;
        kept.addTo(&shortLived);
    }
    EXPECT_EQ(kept.getOwnerContainer(), nullptr);
}

TEST(ObjectContainer, UserDataNames)
{
    P_BaseObject object;
    EXPECT_STREQ(object.getName(), "");
    object.setName("Omni01");
    EXPECT_STREQ(object.getName(), "Omni01");
    P_BaseObject copy(object);
    EXPECT_STREQ(copy.getName(), "Omni01");
    object.setName(nullptr);
    EXPECT_STREQ(object.getName(), "");
}

// executeAlways runs once per walk for every object, nested ones and undrawn ones included,
// even when hooks move objects around during the walk.
TEST(SceneExecute, EveryObjectOncePerFrame)
{
    P_Scene scene, elsewhere;
    Probe a, b, nested, hidden, moved, added;
    a.addTo(&scene);
    b.addTo(&scene);
    nested.addTo(&a);
    hidden.addTo(&scene);
    hidden.setDrawn(false);
    moved.addTo(&scene);

    // a sends moved to the end of the scene: without care it would be reached twice or never.
    a.action = [&] { moved.addTo(&scene); };
    // b adds an object the walk has not seen yet, and moves nested out of a into itself.
    b.action = [&] {
        if (added.getOwnerContainer() == nullptr)
            added.addTo(&scene);
        nested.addTo(&b);
    };

    scene.executeObjects();
    for (Probe* p : {&a, &b, &nested, &hidden, &moved, &added})
        EXPECT_EQ(p->calls, 1);

    scene.executeObjects();
    for (Probe* p : {&a, &b, &nested, &hidden, &moved, &added})
        EXPECT_EQ(p->calls, 2);

    // Carried into another scene before this walk reached it, an object runs in that scene's
    // walk instead.
    a.action = [&] { moved.addTo(&elsewhere); };
    b.action = nullptr;
    scene.executeObjects();
    EXPECT_EQ(moved.calls, 2);
    elsewhere.executeObjects();
    EXPECT_EQ(moved.calls, 3);
}
