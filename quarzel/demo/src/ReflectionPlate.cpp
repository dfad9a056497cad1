/*
 * Draws a full-screen sprite that shows a texture of earlier rendering, turned and zoomed.
 * renderToTexture draws the plate's scene and then the camera's scene into one area and takes that
 * area into the texture. As the plate itself wears this texture, each pass contains the one before
 * it, which gives a feedback picture.
 */
#include "quarzel_demo/ReflectionPlate.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Scene.h"
#include "yr_core/R_Allocation.h"
#include "yr_core/R_Exception.h"

#include <cmath>

namespace {

// The texture's area of the screen starts here (640 x 480 units).
constexpr float kTextureAreaOffset = 128.0f;

}  // namespace

ReflectionPlate::ReflectionPlate() : P_Sprite(nullptr, 0.0f, 0.0f, REFERENCE_TOP_LEFT)
{
    int xExponent = 0, yExponent = 0;
    P_Map::getClosestTextureSize(256, 256, xExponent, yExponent);
    // The sizes come back as exponents of two; an exponent of 8 gives 256 texels.
    m_map.reset(newOrThrow<P_Map>(1u << xExponent, 1u << yExponent));
    m_map->setMipLevelCount(1);
    m_map->setKind(P_Map::KIND_RENDER_TARGET);
    m_map->validate();
    m_material.reset(newOrThrow<P_Material>());
    m_material->init(1, 1, 0);
    m_material->addTextureLayer(0, 0, P_Material::BLEND_COPY, P_Material::FILTER_BILINEAR, P_Map::BITS_16_ALPHA, 0);
    m_material->setTexture(0, m_map.get());
    m_material->validate();
    setMaterial(m_material.get());
    setSize(640.0f, 480.0f);
}

ReflectionPlate::~ReflectionPlate()
{
    remove();
}

void ReflectionPlate::renderToTexture(P_Camera* camera)
{
    auto* plateScene = dynamic_cast<P_Scene*>(getOwnerContainer());
    auto* cameraScene = dynamic_cast<P_Scene*>(camera ? camera->getOwnerContainer() : nullptr);
    // Raised before the camera is touched, so its viewport and scene are unchanged on failure. A
    // null camera ends here too.
    if (!plateScene || !cameraScene)
        R_raise("ReflectionPlate::renderToTexture: the plate and the camera must each be in a scene");
    const P_Camera::Rect extent = camera->getViewport();
    camera->setViewport(kTextureAreaOffset, kTextureAreaOffset, static_cast<float>(m_map->getWidth()),
                        static_cast<float>(m_map->getHeight()));
    camera->addTo(plateScene);
    plateScene->render(camera, P_Scene::CLEAR_ALL, 1, 1);
    camera->addTo(cameraScene);
    // Only depth is cleared, so the plate's picture stays as the background behind this scene.
    cameraScene->render(camera, P_Scene::CLEAR_DEPTH, 1, 1);
    m_map->update(camera);
    camera->setViewport(0.0f, 0.0f, extent.width, extent.height);
}

void ReflectionPlate::updateCoordinates()
{
    // The corners are laid out around the centre, so that turning and zooming happen about the
    // middle. Without rotation, zoom 0 gives coordinates 0 to 1 and zoom 0.1 gives 0.05 to 0.95, a
    // slightly enlarged picture.
    const float lo = zoom - 1.0f, hi = 1.0f - zoom;
    const float xs[4] = {lo, hi, hi, lo}, ys[4] = {lo, lo, hi, hi};
    const float c = std::cos(angle), s = std::sin(angle);
    float u[4], v[4];
    for (int k = 0; k < 4; ++k) {
        // A turned corner can leave the range 0 to 1: at zoom 0 and 45 degrees the first one lands
        // at u 0.5, v about -0.21.
        u[k] = (xs[k] * c - ys[k] * s + 1.0f) / 2.0f;
        v[k] = (xs[k] * s + ys[k] * c + 1.0f) / 2.0f;
    }
    setCornerTextureCoordinates(u, v);
}
