#include "P_CeleronCPUDriver.h"

#include "BoundingChecks.h"
#include "LightPreparation.h"
#include "P_CeleronMultiPassPipeline.h"
#include "P_ScalarSinglePassPipeline.h"

#include "qe_core/P_DirectionalLight.h"
#include "qe_core/P_FastSpotLight.h"
#include "qe_core/P_PipelineContainer.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <memory>
#include <new>

using namespace scalar_geometry;

P_CeleronCPUDriver::P_CeleronCPUDriver()
{
    linkCPUDriver("Intel Celeron", R_CPUDriver::IntelCeleron);
    initialize();
    const unsigned l1 = Sys->getL1DataCacheSize();
    m_l1DataCacheSize = l1 != 0 ? l1 : 16384;
}

P_CeleronCPUDriver::~P_CeleronCPUDriver()
{
    deinitialize();
}

// One value for both: the scalar code handles one vertex at a time.
int P_CeleronCPUDriver::getSIMDSize() const
{
    return 1;
}

int P_CeleronCPUDriver::getStructureGranularity() const
{
    return getSIMDSize();
}

int P_CeleronCPUDriver::getMemoryAlignment() const
{
    return 32;
}

// No limit of the driver's own: the single-pass pipeline grows its tables as objects need.
int P_CeleronCPUDriver::getSinglePassVertexLimit() const
{
    return 0x7FFFFFFF;
}

void P_CeleronCPUDriver::setObjectToViewMatrix(const M_Matrix4x3Template<float>& matrix)
{
    m_objectToViewMatrix = matrix;
}

bool P_CeleronCPUDriver::boundingBoxCheck(unsigned& outcode, const M_Vector3Template<float>& min,
                                          const M_Vector3Template<float>& max, const M_Matrix4x3Template<float>& matrix,
                                          const M_Vector3Template<float>* normals, const float* d, int planeCount) const
{
    return scalar_geometry::boundingBoxCheck(outcode, min, max, matrix, normals, d, planeCount);
}

bool P_CeleronCPUDriver::boundingSphereCheck(unsigned& outcode, const M_Vector3Template<float>& centre, float radius,
                                             const M_Vector3Template<float>* normals, const float* d,
                                             int planeCount) const
{
    return scalar_geometry::boundingSphereCheck(outcode, centre, radius, normals, d, planeCount);
}

namespace {
LightRanges rangesOf(P_PointLight& light)
{
    return {light.getFalloffRange(), light.getHotspotRange(), 0.0f, light.getScaleFactor()};
}

LightRanges rangesOf(P_SpotLight& light)
{
    return {light.getFalloffRange(), light.getHotspotRange(), light.getNoLightRange(), light.getScaleFactor()};
}

ConeAngles coneOf(const P_SpotLight& light)
{
    return {light.getFalloffAngle(), light.getHotspotAngle()};
}

// getObjectToWorldMatrix and getWorldToObjectMatrix bring stale matrices up to date first.
LightPlacement placementOf(P_VirtualObject& light, P_VirtualObject* object, int objectSpace)
{
    return {light.getObjectToWorldMatrix(), objectSpace ? &object->getWorldToObjectMatrix() : nullptr};
}

template <class Record, class Data>
void prepareColour(Data* data, const P_VirtualLight& light)
{
    Record r = loadRecord<Record>(*data);
    prepareFrameColour(r.h, light.getColor(), light.getBrightness());
    storeRecord(*data, r);
}
}

void P_CeleronCPUDriver::prepareFramePointLight(PointLightData* data, P_PointLight* light)
{
    PointRecord r = loadRecord<PointRecord>(*data);
    prepareFrameColour(r.h, light->getColor(), light->getBrightness());
    prepareFramePoint(r, rangesOf(*light));
    storeRecord(*data, r);
}

int P_CeleronCPUDriver::prepareObjectPointLight(PointLightData* data, P_PointLight* light, P_VirtualObject* object,
                                                int objectSpace)
{
    PointRecord r = loadRecord<PointRecord>(*data);
    r.position = placePosition(placementOf(*light, object, objectSpace));
    storeRecord(*data, r);
    return 1;
}

void P_CeleronCPUDriver::prepareFrameSpotLight(SpotLightData* data, P_SpotLight* light)
{
    SpotRecord r = loadRecord<SpotRecord>(*data);
    prepareFrameColour(r.h, light->getColor(), light->getBrightness());
    prepareFrameSpot(r, rangesOf(*light), coneOf(*light));
    storeRecord(*data, r);
}

int P_CeleronCPUDriver::prepareObjectSpotLight(SpotLightData* data, P_SpotLight* light, P_VirtualObject* object,
                                               int objectSpace)
{
    SpotRecord r = loadRecord<SpotRecord>(*data);
    const LightPlacement placement = placementOf(*light, object, objectSpace);
    r.direction = placeDirection(light->getDirection(), placement);
    r.position = placePosition(placement);
    storeRecord(*data, r);
    return 1;
}

void P_CeleronCPUDriver::prepareFrameDirectionalLight(DirectionalLightData* data, P_DirectionalLight* light)
{
    prepareColour<DirectionalRecord>(data, *light);
}

int P_CeleronCPUDriver::prepareObjectDirectionalLight(DirectionalLightData* data, P_DirectionalLight* light,
                                                      P_VirtualObject* object, int objectSpace)
{
    DirectionalRecord r = loadRecord<DirectionalRecord>(*data);
    const M_Vector3Template<float>& d = light->getDirection();
    r.direction = placeDirection(Vec3(-d.x, -d.y, -d.z), placementOf(*light, object, objectSpace));
    storeRecord(*data, r);
    return 1;
}

void P_CeleronCPUDriver::prepareFrameFastSpotLight(FastSpotLightData* data, P_FastSpotLight* light)
{
    prepareColour<FastSpotRecord>(data, *light);
}

int P_CeleronCPUDriver::prepareObjectFastSpotLight(FastSpotLightData* data, P_FastSpotLight* light,
                                                   P_VirtualObject* object, int objectSpace)
{
    FastSpotRecord r = loadRecord<FastSpotRecord>(*data);
    const bool reaches = prepareObjectFastSpot(r, light->getDirection(), placementOf(*light, object, objectSpace),
                                               rangesOf(*light), coneOf(*light),
                                               getCameraInObjectSpace().translation);
    storeRecord(*data, r);
    return reaches ? 1 : 0;
}

P_PipelineContainer* P_CeleronCPUDriver::createPipelineContainer()
{
    try {
        // The engine owns all three once the container exists.
        auto single = std::make_unique<P_ScalarSinglePassPipeline>(this);
        auto multi = std::make_unique<P_CeleronMultiPassPipeline>(this);
        auto* container = new P_PipelineContainer(single.get(), multi.get());
        single.release();
        multi.release();
        return container;
    } catch (const std::bad_alloc&) {
        R_throw(R_MemoryException_Allocation());
    }
}
