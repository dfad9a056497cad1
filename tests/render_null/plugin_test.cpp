// The null driver as the engine loads it from the program's plug-in folder: its registration,
// a mode, and a scene rendered through it (it draws nothing, but every step runs).
#include <qe_core/P_Camera.h>
#include <qe_core/P_Device.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_Scene.h>
#include <qe_core/P_Sprite.h>

#include <gtest/gtest.h>

#include <string>

TEST(NullPlugin, RegistersOneDriverThatRendersNothing)
{
    P_Device device(std::string(QZ_DIST_DIR) + "/qedriver");
    P_Driver* null = nullptr;
    for (P_Driver* d = device.getFirstDriver(); d; d = device.getNextDriver(d))
        if (d->getID() == P_Driver::NullDriver)
            null = d;
    ASSERT_NE(null, nullptr);
    EXPECT_STREQ(null->getTypeName(), "NullDriver");
    EXPECT_STREQ(null->getAdapterDescription(), "NullDriver");
    EXPECT_STREQ(null->getDriverName(), "NullDriver");
    EXPECT_STREQ(null->getVersionText(), "N/A");

    null->init();
    null->setFullscreenMode(nullptr, 640, 480, 16, 2, 0, null->DRV_getZBufferFormat(), 0);
    {
        P_Material material;
        material.init(0, 0, 1);
        material.addSolidLayer(0, P_Material::BLEND_ADD);
        P_Scene scene;
        P_Camera camera;
        P_Sprite sprite(&material, 10, 10, P_Sprite::REFERENCE_TOP_LEFT);
        sprite.setSize(20, 20);
        sprite.addTo(&scene);
        scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
        EXPECT_EQ(material.getMaterialInfo().passCount, 1);
        EXPECT_EQ(material.getValidatedDriver(), null);
        sprite.remove();
    }
    P_Material::releaseDeviceMaterialInfos();
    null->deinit();
}

TEST(NullPlugin, MaterialsOutlivingTheDeviceLoseTheirDeviceInfoFirst)
{
    P_Material material;
    material.init(0, 0, 1);
    material.addSolidLayer(0, P_Material::BLEND_COPY);
    {
        P_Device device(std::string(QZ_DIST_DIR) + "/qedriver");
        P_Driver* null = device.getFirstDriver();
        while (null && null->getID() != P_Driver::NullDriver)
            null = device.getNextDriver(null);
        ASSERT_NE(null, nullptr);
        null->init();
        material.validate();
        ASSERT_NE(material.getDeviceMaterialInfo(), nullptr);
    }
    // The info came from the unloaded plug-in's code; it must already be gone.
    EXPECT_EQ(material.getDeviceMaterialInfo(), nullptr);
    EXPECT_EQ(material.getValidatedDriver(), nullptr);
}
