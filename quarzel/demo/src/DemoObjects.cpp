/*
 * Makes the maps, sprites, scenes and cameras that the parts share in form, each returned as a
 * unique_ptr that the caller owns, and moves sprites between containers.
 */
#include "DemoObjects.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_Sprite.h"
#include "quarzel/Allocation.h"

#include <algorithm>

std::unique_ptr<P_Map> newPictureMap(const char* pictureFile, const char* alphaFile)
{
    std::unique_ptr<P_Map> map(newOrThrow<P_Map>(pictureFile, alphaFile));
    map->setMipLevelCount(1);
    map->setBitsPerTexel(P_Map::BITS_32);
    // Mip count and depth are set before validate, so that the map is validated with them.
    map->validate();
    return map;
}

std::unique_ptr<P_Sprite> newSprite()
{
    return std::unique_ptr<P_Sprite>(newOrThrow<P_Sprite>(nullptr, 0.0f, 0.0f, P_Sprite::REFERENCE_TOP_LEFT));
}

std::unique_ptr<P_Scene> newDemoScene(const G_FColor& ambient, float clearingAlpha)
{
    std::unique_ptr<P_Scene> scene(newScene());
    scene->setAmbientLight(ambient);
    // An alpha outside the range is pulled in, so 300 becomes 255.
    scene->setClearingColor(G_FColor(0.0f, 0.0f, 0.0f, std::clamp(clearingAlpha, 0.0f, 255.0f)));
    return scene;
}

std::unique_ptr<P_Camera> newDemoCamera(float fov, float frontPlane, float backPlane, P_ObjectContainer* scene)
{
    std::unique_ptr<P_Camera> camera(newCamera());
    camera->setFOV(fov);
    // The whole screen in the engine's 640 x 480 units, whatever the display mode.
    camera->setViewport(0.0f, 0.0f, P_Camera::SCREEN_WIDTH, P_Camera::SCREEN_HEIGHT);
    camera->setFrontPlane(frontPlane);
    camera->setBackPlane(backPlane);
    // The scene is given a bare pointer while the caller owns the camera, so the camera should go
    // before the scene.
    camera->addTo(scene);
    return camera;
}

void moveInto(P_Sprite& sprite, P_ObjectContainer* container)
{
    // Removing first means the sprite is never in two containers, and callers may repeat the move
    // on each frame.
    sprite.remove();
    sprite.addTo(container);
}
