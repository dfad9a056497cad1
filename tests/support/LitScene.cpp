/*
 * Builds a small lit scene that tests can draw, and takes it apart again. The constructor makes
 * the checker, then the materials that point to it, then the meshes that point to the materials;
 * the member order in the class fixes this sequence. It then places everything and adds it to the
 * scene, and the destructor removes the same objects while they still exist.
 */
#include "LitScene.h"

#include "MeshFixtures.h"

#include "px_core/G_Image.h"

namespace {

// The vertex colour (the lit material colour), multiplied with the texture when there is one.
std::unique_ptr<P_Material> makeMaterial(const G_FColor& colour, P_Map* texture = nullptr)
{
    auto material = std::make_unique<P_Material>();
    if (texture) {
        material->init(1, 1, 0);
        material->addTextureLayer(0, 0, P_Material::BLEND_COPY, P_Material::FILTER_POINT, P_Map::BITS_32, 0);
        material->setTexture(0, texture);
        // The shading goes in layer 1, over the texture in layer 0; without a texture it takes
        // layer 0 itself.
        material->addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
    } else {
        material->init(0, 0, 0);
        material->addShadingLayer(P_Material::SHADING_DIFFUSE, 0);
    }
    material->setColor(colour);
    return material;
}

// 16 x 16 texels: a 4 x 4 checker of white and light grey.
std::unique_ptr<P_Map> makeChecker()
{
    G_Image image(16, 16);
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 16; ++x) {
            // Integer division groups the texels in fours: x = 5, y = 0 gives 1, which is odd and
            // so grey, while x = 0, y = 0 gives white.
            const uint8_t v = ((x / 4 + y / 4) % 2) ? LitScene::CHECKER_DARK : 255;
            image.pixel(x, y) = G_Color(v, v, v);
        }
    auto map = std::make_unique<P_Map>(&image);
    map->setBitsPerTexel(P_Map::BITS_32);
    return map;
}

}  // namespace

LitScene::LitScene(const G_Color& clear)
    : checker(makeChecker()), red(makeMaterial(G_FColor(150, 30, 30, 255), checker.get())),
      pink(makeMaterial(G_FColor(160, 20, 60, 255), checker.get())), green(makeMaterial(G_FColor(30, 120, 30, 255))),
      cube(makeCube(CUBE_HALF, red.get())), ground(makeGrid(40.0f, 40, green.get())),
      ceiling(makeGrid(40.0f, 8, green.get()))
{
    scene.setClearingColor(G_FColor(clear.r, clear.g, clear.b, 255));
    // White: lit materials start from their own colour.
    scene.setAmbientLight(G_FColor(255, 255, 255, 255));
    camera.setFrontPlane(0.5f);
    camera.setBackPlane(100.0f);
    // Six material runs.
    paintPolygons(*cube, {red.get(), pink.get()});
    cube->setPosition(0.0f, 0.0f, 4.5f);
    ground->setPosition(0.0f, -1.2f, 0.0f);
    ceiling->setPosition(0.0f, 1.6f, 0.0f);
    sun.setDirection({-0.3f, -1.0f, 0.5f});
    lamp.setPosition(2.0f, 2.0f, 1.0f);
    lamp.setHotspotRange(3.0f);
    lamp.setFalloffRange(12.0f);
    for (P_BaseObject* object : objects())
        object->addTo(&scene);
}

LitScene::~LitScene()
{
    // This body runs before any member is destroyed, so the scene holds no pointer to an object
    // that is already gone.
    for (P_BaseObject* object : objects())
        object->remove();
}

void LitScene::turnCube(float angle)
{
    // The rotation is built afresh on each call, so the angle replaces the previous one and does
    // not add to it.
    M_Matrix3Template<float> orientation;
    orientation.setAxisRotation(M_Vector3Template<float>(0.3f, 1.0f, 0.2f), angle);
    cube->setOrientation(orientation);
}

std::vector<P_BaseObject*> LitScene::objects()
{
    // Adding and removing both use this list, so an object listed here is handled in both places.
    return {cube.get(), ground.get(), ceiling.get(), &sun, &lamp, &camera};
}
