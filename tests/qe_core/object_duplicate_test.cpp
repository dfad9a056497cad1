/*
 * Builds one object of each of seven classes and runs them through a loop that copies each through
 * its base-class pointer and checks the settings they share. Five are then copied again to check
 * settings that the loop leaves out. The originals stay in the scene throughout, so the final
 * count shows whether a copy has slipped in.
 */
#include "qe_core/P_Camera.h"
#include "qe_core/P_Mesh.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_DirectionalLight.h"
#include "qe_core/P_FastSpotLight.h"
#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// duplicate makes an object of the same class with the same settings, outside any container.
TEST(ObjectDuplicate, KeepsTheClassAndItsSettings)
{
    P_Scene scene;
    P_VirtualObject plain;
    P_Mesh mesh;
    P_Camera camera;
    P_PointLight point(10, 20, 30, 0.5f);
    P_SpotLight spot(1, 2, 3, 1);
    P_DirectionalLight sun(4, 5, 6, 0.25f);
    P_FastSpotLight fastSpot(7, 8, 9, 1);
    point.setFalloffRange(1000);
    sun.setDirection({0, 0, -2});
    fastSpot.setHotspotAngle(0.5f);
    mesh.setMaterialLightingFlags(0x7);
    mesh.enableSinglePassEffects(true);
    // This vector has length 5, so the light is expected to hold (0, 3/5, 4/5) = (0, 0.6, 0.8).
    // The directional light above keeps its length of 2.
    spot.setDirection({0, 3, 4});
    spot.setFalloffAngle(0.25f);

    struct Case {
        P_VirtualObject* object;
        const char* type;
    };
    for (const Case& c : {Case{&plain, "P_VirtualObject"}, Case{&mesh, "P_Mesh"}, Case{&camera, "P_Camera"},
                          Case{&point, "P_PointLight"}, Case{&spot, "P_SpotLight"},
                          Case{&sun, "P_DirectionalLight"}, Case{&fastSpot, "P_FastSpotLight"}}) {
        // Placing the original in a scene first is what gives the copy's null container check
        // below its meaning.
        c.object->addTo(&scene);
        c.object->setPosition(1, 2, 3);
        c.object->setName(c.type);
        c.object->setLayer(4);
        c.object->setDrawn(false);
        // The caller owns the copy, so it is freed at the end of each round.
        std::unique_ptr<P_VirtualObject> copy(c.object->duplicate());
        EXPECT_STREQ(copy->getObjectType(), c.type);
        EXPECT_STREQ(copy->getName(), c.type);
        EXPECT_EQ(copy->getPosition(), (M_Vector3Template<float>(1, 2, 3)));
        EXPECT_EQ(copy->getLayer(), 4);
        EXPECT_FALSE(copy->isDrawn());
        EXPECT_EQ(copy->getOwnerContainer(), nullptr);
    }
    std::unique_ptr<P_PointLight> pointCopy(point.duplicate());
    EXPECT_EQ(pointCopy->getFalloffRange(), 1000.0f);
    EXPECT_EQ(pointCopy->getColor(), G_FColor(10, 20, 30, 255));
    EXPECT_EQ(pointCopy->getBrightness(), 0.5f);
    std::unique_ptr<P_SpotLight> spotCopy(spot.duplicate());
    EXPECT_EQ(spotCopy->getDirection(), (M_Vector3Template<float>(0, 0.6f, 0.8f)));
    EXPECT_EQ(spotCopy->getFalloffAngle(), 0.25f);
    std::unique_ptr<P_DirectionalLight> sunCopy(sun.duplicate());
    EXPECT_EQ(sunCopy->getDirection(), (M_Vector3Template<float>(0, 0, -2)));
    EXPECT_EQ(sunCopy->getBrightness(), 0.25f);
    std::unique_ptr<P_FastSpotLight> fastSpotCopy(fastSpot.duplicate());
    EXPECT_EQ(fastSpotCopy->getHotspotAngle(), 0.5f);
    std::unique_ptr<P_VirtualObject> meshCopy(mesh.duplicate());
    EXPECT_EQ(meshCopy->getMaterialLightingFlags(), 0x7u);
    EXPECT_TRUE(meshCopy->areSinglePassEffectsEnabled());
    // An untouched plain object reads 0x5, so the 0x7 above differs from that starting value.
    EXPECT_EQ(plain.getMaterialLightingFlags(), 0x5u);  // diffuse on the vertex normals
    EXPECT_FALSE(plain.areSinglePassEffectsEnabled());
    // Five copies are still alive here, yet only the seven originals count.
    EXPECT_EQ(scene.getObjectCount(), 7u);

    // A zero vector cannot be scaled to unit length; the refused call must leave the earlier
    // direction in place.
    EXPECT_THROW(spot.setDirection({0, 0, 0}), R_Exception*);
    EXPECT_EQ(spot.getDirection(), (M_Vector3Template<float>(0, 0.6f, 0.8f)));
}
