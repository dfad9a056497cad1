// The scalar single-pass pipeline's vertex in flight, its accessors and its lights.

#include "P_ScalarSinglePassPipeline.h"

#include "LightFormulas.h"
#include "MaterialInputs.h"

#include <algorithm>

using namespace scalar_geometry;

// Holds the one vertex in flight and the lists of lights that act on it. The constructor gives the
// vertex its starting state, and startObject and startMaterial then set what holds for an object
// and for a material. Lights are registered by pointer, one list per kind, and stay until
// resetLights. lightVertex runs the vertex through these lists, and each step loads the light's
// record and hands it to the shared light formulas with the vertex's position, normal and two
// colours.
P_ScalarSinglePassPipeline::P_ScalarSinglePassPipeline(P_CPUDriver* driver) : P_FieldAccessPipeline(driver)
{
    m_vertex.position = Vec3();
    m_vertex.normal = Vec3();
    // Both colours start black, with alpha and fog at 255.
    m_vertex.colours = VertexColours{Vec3(), 255.0f, Vec3(), 255.0f};
    m_vertex.uvSlot = 0;
    m_vertex.outcode = 0;
    initialize(16);
}

P_ScalarSinglePassPipeline::~P_ScalarSinglePassPipeline()
{
    // During destruction a call cannot reach an override in a derived class, so a derived pipeline
    // has to release its own resources itself.
    deinitialize();
}

// A new stamp per object retires the cache entries of earlier objects without touching them. The
// light lists are left alone here: they change only through resetLights and the add methods.
void P_ScalarSinglePassPipeline::startObject(int, int)
{
    // Stamp 0 is what a cleared entry holds: when the stamp wraps the cache starts over.
    if (++m_objectStamp == 0) {
        std::fill(m_vertexCache.begin(), m_vertexCache.end(), CacheEntry{0, NO_SLOT, 0});
        // Restarting at 1 keeps the running stamp different from the 0 that the fill has just
        // written, so a cleared entry cannot pass for one of this object.
        m_objectStamp = 1;
    }
    m_iNextIndex = 0;
    m_reservedVertices = 0;
    m_setUpPending = 1;
}

// The unnamed bool is ignored; the other values stay in force until the next call.
void P_ScalarSinglePassPipeline::startMaterial(bool, const G_FColor& colour, int stages, unsigned fillFlags,
                                               unsigned clipFlags)
{
    m_materialColor = colour;
    m_iUVCount = stages;
    m_fillFlags = fillFlags;
    m_clipFlags = clipFlags;
}

// The index is a constant 0, by way of round(), and getCurrentIndex gives a constant 1: neither
// depends on how many vertices have gone through.
int P_ScalarSinglePassPipeline::getFirstIndex()
{
    return round();
}

int P_ScalarSinglePassPipeline::getCurrentIndex()
{
    return 1;
}

int P_ScalarSinglePassPipeline::round()
{
    return 0;
}

// ---- Lights ----

void P_ScalarSinglePassPipeline::resetLights()
{
    m_directionalLights.clear();
    m_pointLights.clear();
    m_spotLights.clear();
    m_fastSpotLights.clear();
}

// Only the pointer is kept, as in the other three add methods, so the light data must outlive its
// use by lightVertex. The same light added twice is applied twice.
void P_ScalarSinglePassPipeline::addDirectionalLight(const P_CPUDriver::DirectionalLightData* data)
{
    m_directionalLights.push_back(data);
}

void P_ScalarSinglePassPipeline::addPointLight(const P_CPUDriver::PointLightData* data)
{
    m_pointLights.push_back(data);
}

void P_ScalarSinglePassPipeline::addSpotLight(const P_CPUDriver::SpotLightData* data)
{
    m_spotLights.push_back(data);
}

void P_ScalarSinglePassPipeline::addFastSpotLight(const P_CPUDriver::FastSpotLightData* data)
{
    m_fastSpotLights.push_back(data);
}

void P_ScalarSinglePassPipeline::prepareMaterialDirectionalLight(P_CPUDriver::DirectionalLightData* data,
                                                                 P_Material* material, unsigned flags)
{
    prepareMaterialRecord<DirectionalRecord>(data, *material, flags);
}

void P_ScalarSinglePassPipeline::prepareMaterialPointLight(P_CPUDriver::PointLightData* data, P_Material* material,
                                                           unsigned flags)
{
    prepareMaterialRecord<PointRecord>(data, *material, flags);
}

void P_ScalarSinglePassPipeline::prepareMaterialSpotLight(P_CPUDriver::SpotLightData* data, P_Material* material,
                                                          unsigned flags)
{
    prepareMaterialRecord<SpotRecord>(data, *material, flags);
}

void P_ScalarSinglePassPipeline::prepareMaterialFastSpotLight(P_CPUDriver::FastSpotLightData* data,
                                                              P_Material* material, unsigned flags)
{
    prepareMaterialRecord<FastSpotRecord>(data, *material, flags);
}

namespace {
// Alpha and fog are not passed on, so the light formulas get neither.
LitVertex litVertex(SinglePassVertex& v)
{
    return {v.position, v.normal, v.colours.diffuse, v.colours.specular};
}
}

// The directional light takes the camera copied for the object, the point and spot lights the
// driver's (the same values during an object).
void P_ScalarSinglePassPipeline::lightDirectional(const P_CPUDriver::DirectionalLightData* data, unsigned flags)
{
    scalar_geometry::lightDirectional(loadRecord<DirectionalRecord>(*data), flags, m_cameraPosition,
                                      litVertex(m_vertex));
}

void P_ScalarSinglePassPipeline::lightPoint(const P_CPUDriver::PointLightData* data, unsigned flags)
{
    scalar_geometry::lightPoint(loadRecord<PointRecord>(*data), flags, m_driver->getCameraInObjectSpace().translation,
                                litVertex(m_vertex));
}

void P_ScalarSinglePassPipeline::lightSpot(const P_CPUDriver::SpotLightData* data, unsigned flags)
{
    scalar_geometry::lightSpot(loadRecord<SpotRecord>(*data), flags, m_driver->getCameraInObjectSpace().translation,
                               litVertex(m_vertex));
}

// Unlike the other three kinds, this formula takes no camera position.
void P_ScalarSinglePassPipeline::lightFastSpot(const P_CPUDriver::FastSpotLightData* data, unsigned flags)
{
    scalar_geometry::lightFastSpot(loadRecord<FastSpotRecord>(*data), flags, litVertex(m_vertex));
}

// Must run while the position is still in object space, since the camera positions used here are
// in that space too. The qualified calls bind to this class's own versions, even where a derived
// class overrides them.
void P_ScalarSinglePassPipeline::lightVertex()
{
    for (const auto* light : m_directionalLights)
        P_ScalarSinglePassPipeline::lightDirectional(light, m_lightFlags);
    for (const auto* light : m_pointLights)
        P_ScalarSinglePassPipeline::lightPoint(light, m_lightFlags);
    for (const auto* light : m_spotLights)
        P_ScalarSinglePassPipeline::lightSpot(light, m_lightFlags);
    for (const auto* light : m_fastSpotLights)
        P_ScalarSinglePassPipeline::lightFastSpot(light, m_lightFlags);
}
