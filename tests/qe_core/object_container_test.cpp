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

// Counts its hook calls, notes them in an optional list and runs an optional action inside
// the hook.
class Probe : public P_VirtualObject {
public:
    int executeAlways() override
    {
        ++calls;
        if (order)
            order->push_back(this);
        if (action)
            action();
        return 1;
    }
    int calls = 0;
    std::vector<const P_BaseObject*>* order = nullptr;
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

// The walk passes by the objects whose hook does nothing and that hold nothing, without it
// showing: the hooks run in the order of the tree, what such an object comes to hold is
// walked into in its place, and one already passed counts as done, as an object visited does.
TEST(SceneExecute, PassingQuietObjectsByKeepsTheWalk)
{
    P_Scene scene;
    std::vector<const P_BaseObject*> order;
    Probe first, second, inside, added;
    for (Probe* p : {&first, &second, &inside, &added})
        p->order = &order;
    P_VirtualObject before, after;  // the empty hook
    first.addTo(&scene);
    before.addTo(&scene);
    second.addTo(&scene);
    after.addTo(&scene);
    const auto walk = [&order](P_Scene& s) {
        order.clear();
        s.executeObjects();
        return order;
    };
    using Order = std::vector<const P_BaseObject*>;
    EXPECT_EQ(walk(scene), (Order{&first, &second}));

    // Given a child between walks, or during a walk before the walk reaches it.
    inside.addTo(&after);
    EXPECT_EQ(walk(scene), (Order{&first, &second, &inside}));
    first.action = [&] { added.addTo(&before); };
    EXPECT_EQ(walk(scene), (Order{&first, &added, &second, &inside}));

    // Given a child after the walk passed it, in its own container or carried into a container
    // walked later: the child runs in the next walk.
    added.remove();
    first.action = nullptr;
    second.action = [&] {
        if (!added.getOwnerContainer())
            added.addTo(&before);
    };
    EXPECT_EQ(walk(scene), (Order{&first, &second, &inside}));
    second.action = nullptr;
    EXPECT_EQ(walk(scene), (Order{&first, &added, &second, &inside}));
    // Carried into a container the walk reaches later, after the walk passed it, and given a
    // child there: likewise.
    added.remove();
    P_VirtualObject carried;
    Probe holder, tail;
    carried.addTo(&scene);
    holder.addTo(&scene);
    tail.addTo(&scene);
    holder.order = tail.order = &order;
    holder.action = [&] {
        if (!added.getOwnerContainer()) {
            carried.addTo(&tail);
            added.addTo(&carried);
        }
    };
    EXPECT_EQ(walk(scene), (Order{&first, &second, &inside, &holder, &tail}));
    EXPECT_EQ(walk(scene), (Order{&first, &second, &inside, &holder, &tail, &added}));
}

// The kept list of drawn children follows every change of the flags and of the children, in
// the children's order, whether it is asked for between changes or not.
TEST(ObjectContainer, DrawnObjectsFollowTheFlags)
{
    P_Scene scene;
    P_BaseObject objects[5];
    for (P_BaseObject& o : objects)
        o.addTo(&scene);
    const auto expected = [&scene] {
        std::vector<P_BaseObject*> drawn;
        for (P_BaseObject* o : children(scene))
            if (o->isDrawn())
                drawn.push_back(o);
        return drawn;
    };
    EXPECT_EQ(scene.getDrawnObjects(), expected());
    const int toggles[] = {2, 0, 4, 2, 3, 1, 0, 4, 4, 3};
    for (int i : toggles) {
        objects[i].setDrawn(!objects[i].isDrawn());
        EXPECT_EQ(scene.getDrawnObjects(), expected());
    }
    objects[1].setDrawn(!objects[1].isDrawn());
    objects[3].setFlags(objects[3].getFlags() ^ P_BaseObject::FLAG_DRAWN);
    objects[0].addTo(&scene);
    EXPECT_EQ(scene.getDrawnObjects(), expected());
    objects[2].setDrawn(!objects[2].isDrawn());
    EXPECT_EQ(scene.getDrawnObjects(), expected());
}
