#pragma once
// The geometry driver: the engine's transformation and clipping pipelines for one processor
// family, each living in a geometry plug-in. A plug-in's driver registers itself under the id of
// the math driver it works with (R_CPUDriver::CPUID), and the engine device binds the one whose
// id matches the runtime's active math driver (P_Device::initMatchingCPUDriver).
//
// Per frame and per object the engine fills the values the pipelines read through the base:
// the clip planes in view space and in the current object's space (laid out as the active math
// driver lays out arrays: one plane after another, or groups of four), the camera in object
// space, the object-to-view matrix (through setObjectToViewMatrix), the screen centre and the
// depth constants ZG and ZH (device depth = ZG - ZH * w, w = 1 / view z). View space is scaled
// for the screen: a view point projects to (x / z + cx, cy - y / z).
//
// Call order per object: fill the planes, camera, centre and depth constants; then
// setObjectToViewMatrix; then the object light preparations; then the bounding test. A fast
// spot light whose object preparation answers 0 does not reach the object.

#include "qe_core/P_MaterialInfo.h"
#include "qe_core/P_PipelineContainer.h"

#include "yr_core/M_Array.h"
#include "yr_core/M_Matrix.h"
#include "yr_core/M_Vector.h"
#include "yr_core/R_CPUDriver.h"
#include "yr_core/R_DLList.h"

#include <memory>
#include <string>

class P_DirectionalLight;
class P_FastSpotLight;
class P_Material;
class P_PointLight;
class P_SpotLight;
class P_VirtualObject;
struct G_Color;

class P_CPUDriver {
public:
    // Light constants made ready for the pipelines, all floats on the 0-255 colour scale. The
    // first ten floats are alike in every record: colour, material colour (the colour times the
    // material's specular colour, filled per material), brightness, specular exponent.
    struct DirectionalLightData {
        float color[4];
        float materialColor[4];
        float brightness;
        float exponent;
        float direction[3];  // unit vector from the surface towards the light
    };
    struct PointLightData {
        float color[4];
        float materialColor[4];
        float brightness;
        float exponent;
        float position[3];
        float falloffSquared;
        float falloffReciprocal;  // 1 / (falloff^2 - hotspot^2), 0 when they are equal
        float hotspotSquared;
    };
    struct SpotLightData {
        float color[4];
        float materialColor[4];
        float brightness;
        float exponent;
        float direction[3];
        float position[3];
        float noLightSquared;
        float falloffSquared;
        float rangeReciprocal;
        float cosHotspot;
        float hotspotSquared;
        float cosFalloff;
        float coneReciprocal;
    };
    struct FastSpotLightData {
        float color[4];
        float materialColor[4];
        float brightness;
        float exponent;
        float lightVector[3];
        float halfVector[3];
        float diffuseScale;
        float diffuseIntensity;
        float specularScale;
    };

    P_CPUDriver(const P_CPUDriver&) = delete;
    P_CPUDriver& operator=(const P_CPUDriver&) = delete;
    // Unregisters the driver, and unbinds it when it is the active one.
    virtual ~P_CPUDriver();

    // ---- Operations each geometry plug-in implements, in this order. ----
    virtual int getSIMDSize() const = 0;
    virtual int getStructureGranularity() const = 0;
    virtual int getMemoryAlignment() const = 0;
    // Objects with more vertices go through the multi-pass pipeline (see usesSinglePass).
    virtual int getSinglePassVertexLimit() const = 0;
    virtual void setObjectToViewMatrix(const M_Matrix4x3Template<float>& matrix) = 0;
    // True when the box (corners min..max, transformed by matrix) is not wholly outside one
    // plane; outcode gets the OR of the corner codes.
    virtual bool boundingBoxCheck(unsigned& outcode, const M_Vector3Template<float>& min,
                                  const M_Vector3Template<float>& max, const M_Matrix4x3Template<float>& matrix,
                                  const M_Vector3Template<float>* normals, const float* d, int planeCount) const = 0;
    virtual bool boundingSphereCheck(unsigned& outcode, const M_Vector3Template<float>& centre, float radius,
                                     const M_Vector3Template<float>* normals, const float* d,
                                     int planeCount) const = 0;
    virtual void prepareFrameDirectionalLight(DirectionalLightData* data, P_DirectionalLight* light) = 0;
    // objectSpace non-zero: directions and positions in the object's space, else world space.
    virtual int prepareObjectDirectionalLight(DirectionalLightData* data, P_DirectionalLight* light,
                                              P_VirtualObject* object, int objectSpace) = 0;
    virtual void prepareFramePointLight(PointLightData* data, P_PointLight* light) = 0;
    virtual int prepareObjectPointLight(PointLightData* data, P_PointLight* light, P_VirtualObject* object,
                                        int objectSpace) = 0;
    virtual void prepareFrameSpotLight(SpotLightData* data, P_SpotLight* light) = 0;
    virtual int prepareObjectSpotLight(SpotLightData* data, P_SpotLight* light, P_VirtualObject* object,
                                       int objectSpace) = 0;
    virtual void prepareFrameFastSpotLight(FastSpotLightData* data, P_FastSpotLight* light) = 0;
    // 0 when the light does not reach the object.
    virtual int prepareObjectFastSpotLight(FastSpotLightData* data, P_FastSpotLight* light,
                                           P_VirtualObject* object, int objectSpace) = 0;
    // The plug-in's two pipelines (the single-pass one may be none); the engine owns the
    // container and the pipelines.
    virtual P_PipelineContainer* createPipelineContainer() = 0;

    // ---- Engine operations. ----
    // Prepares the driver for use (the engine's scratch state); called by a plug-in's
    // constructor. Idempotent.
    void initialize();
    // Frees what initialize made and the pipelines; called by a plug-in's destructor. Idempotent.
    void deinitialize();

    // The plug-in's pipelines, made on first use and kept until deinitialize, so that their
    // stores keep their size from frame to frame. Null when the plug-in makes none.
    P_PipelineContainer* getPipelineContainer();

    // The constant colour of a render pass: the variable's terms over the material's solid
    // colours, white and black (the vertex sources count as 0). Red, green, blue and alpha.
    static G_Color evaluateConstantVariable(P_Material* material, const P_MaterialInfo::Variable& variable);

    // Whether an object of this many vertices goes through the single-pass pipeline of the
    // container: only when the container has one and the count is within the driver's limit,
    // overridden when forceMultiPass is set (tests reach both pipelines with it).
    bool usesSinglePass(const P_PipelineContainer& container, int vertices) const;
    static bool forceMultiPass;

    const char* getName() const { return m_name.c_str(); }  // for display only
    R_CPUDriver::CPUID getID() const { return m_id; }

    // ---- What the engine fills and the pipelines read. ----
    M_Vector3Array& getViewPlaneNormal() { return m_viewPlaneNormal; }
    M_ScalarArray& getViewPlaneD() { return m_viewPlaneD; }
    M_Vector3Array& getObjectPlaneNormal() { return m_objectPlaneNormal; }
    M_ScalarArray& getObjectPlaneD() { return m_objectPlaneD; }
    const M_Matrix4x3Template<float>& getCameraInObjectSpace() const { return m_cameraInObjectSpace; }
    void setCameraInObjectSpace(const M_Matrix4x3Template<float>& camera) { m_cameraInObjectSpace = camera; }
    const M_Matrix4x3Template<float>& getObjectToViewMatrix() const { return m_objectToViewMatrix; }
    const M_Vector2Template<float>& getCenterPoint() const { return m_centerPoint; }
    void setCenterPoint(const M_Vector2Template<float>& centre) { m_centerPoint = centre; }
    float getZG() const { return m_zg; }
    float getZH() const { return m_zh; }
    void setDepthConstants(float zg, float zh)
    {
        m_zg = zg;
        m_zh = zh;
    }
    unsigned getL1DataCacheSize() const { return m_l1DataCacheSize; }

    // The geometry driver bound to the active math driver; none before the first binding.
    static P_CPUDriver* m_activeDriver;

protected:
    P_CPUDriver() = default;
    // Registers the driver with the engine, which owns it from then on. The name is copied.
    void linkCPUDriver(const char* name, R_CPUDriver::CPUID id);

    M_Matrix4x3Template<float> m_objectToViewMatrix;  // written by setObjectToViewMatrix
    unsigned m_l1DataCacheSize = 16384;               // bytes; set by the plug-in's constructor

private:
    friend class P_Device;
    // Registered drivers, oldest first.
    static R_DLList<P_CPUDriver*>& registry();

    std::string m_name;
    R_CPUDriver::CPUID m_id = R_CPUDriver::CPUID{};
    P_CPUDriver** m_entry = nullptr;  // the driver's place in the engine's list while registered

    M_Vector3Array m_viewPlaneNormal;
    M_ScalarArray m_viewPlaneD;
    M_Vector3Array m_objectPlaneNormal;
    M_ScalarArray m_objectPlaneD;
    M_Matrix4x3Template<float> m_cameraInObjectSpace;
    M_Vector2Template<float> m_centerPoint;
    float m_zg = 1.0f;
    float m_zh = 0.0f;
    bool m_initialized = false;
    std::unique_ptr<P_PipelineContainer> m_pipelines;
};

static_assert(sizeof(P_CPUDriver::DirectionalLightData) == 13 * 4);
static_assert(sizeof(P_CPUDriver::PointLightData) == 16 * 4);
static_assert(sizeof(P_CPUDriver::SpotLightData) == 23 * 4);
static_assert(sizeof(P_CPUDriver::FastSpotLightData) == 19 * 4);
