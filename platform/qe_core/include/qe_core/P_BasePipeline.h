#pragma once
// What every geometry pipeline offers the engine: the object and material set-up, vertex
// accessors (what the object effects and colour casters use), the material light preparation
// and lighting. A pipeline belongs to the geometry driver it was built for; the engine owns it.
//
// Fill flags (startMaterial): 0x1 texture coordinate pointer, 0x2 outcode, 0x4 normal, 0x20
// normal towards the camera, 0x8 diffuse and alpha from the material colour, 0x10 specular
// and fog 0. Clip flags: 0x1 texture coordinates, 0x6 diffuse and alpha, 0x18 specular and
// fog. Light flags: 0x1 diffuse, 0x2 specular, 0x4 the vertices have normals.

#include "qe_core/P_CPUDriver.h"
#include "qe_core/P_PolygonBuffer.h"
#include "qe_core/P_VertexBuffer.h"

#include "px_core/G_FColor.h"
#include "yr_core/M_Vector.h"

class P_Material;

class P_BasePipeline {
public:
    enum FillFlags : unsigned {
        FILL_UV = 0x1,
        FILL_OUTCODE = 0x2,
        FILL_NORMAL = 0x4,
        FILL_DIFFUSE = 0x8,
        FILL_SPECULAR = 0x10,
        FILL_CAMERA_NORMAL = 0x20,
    };
    enum ClipFlags : unsigned { CLIP_UV = 0x1, CLIP_DIFFUSE = 0x6, CLIP_SPECULAR = 0x18 };
    enum LightFlags : unsigned { LIGHT_DIFFUSE = 0x1, LIGHT_SPECULAR = 0x2, LIGHT_NORMALS = 0x4 };

    P_BasePipeline(const P_BasePipeline&) = delete;
    P_BasePipeline& operator=(const P_BasePipeline&) = delete;

    virtual void startObject(int polygons, int vertices) = 0;
    virtual void startMaterial(bool lit, const G_FColor& colour, int stages, unsigned fillFlags,
                               unsigned clipFlags) = 0;
    virtual int getFirstIndex() = 0;
    virtual int getCurrentIndex() = 0;
    virtual float* getVertexPointer(int i) = 0;
    virtual void getVertexPosition(M_Vector3Template<float>& out, int i) = 0;
    virtual void getVertexNormal(M_Vector3Template<float>& out, int i) = 0;
    virtual unsigned getVertexOutcode(int i) = 0;
    virtual P_VertexBuffer::UV* getVertexUVPointer(int i) = 0;
    virtual void getVertexDiffuseAndAlpha(G_FColor& out, int i) = 0;
    virtual void getVertexSpecularAndFog(G_FColor& out, int i) = 0;
    virtual void getVertexDiffuse(M_Vector3Template<float>& out, int i) = 0;
    virtual void getVertexSpecular(M_Vector3Template<float>& out, int i) = 0;
    virtual float getVertexAlpha(int i) = 0;
    virtual float getVertexFog(int i) = 0;
    virtual void setVertexNormal(int i, const M_Vector3Template<float>& v) = 0;
    virtual void setVertexPosition(int i, const M_Vector3Template<float>& v) = 0;
    virtual void setVertexOutcode(int i, unsigned outcode) = 0;
    virtual void setVertexUVPointer(int i, P_VertexBuffer::UV* uv) = 0;
    virtual void setVertexDiffuseAndAlpha(int i, const G_FColor& c) = 0;
    virtual void setVertexSpecularAndFog(int i, const G_FColor& c) = 0;
    virtual void setVertexDiffuse(int i, const M_Vector3Template<float>& v) = 0;
    virtual void setVertexSpecular(int i, const M_Vector3Template<float>& v) = 0;
    virtual void setVertexAlpha(int i, float alpha) = 0;
    virtual void setVertexFog(int i, float fog) = 0;
    // The positions of vertices [first, end) into x, y and z, and their fog values from fog: one
    // call for a range, for hooks that work whole ranges (a four-lane block costs two calls
    // instead of eight). By default the per-vertex accessors.
    virtual void getVertexPositions(int first, int end, float* x, float* y, float* z);
    virtual void setVertexFogs(int first, int end, const float* fog);
    virtual void prepareMaterialDirectionalLight(P_CPUDriver::DirectionalLightData* data, P_Material* material,
                                                 unsigned flags) = 0;
    virtual void lightDirectional(const P_CPUDriver::DirectionalLightData* data, unsigned flags) = 0;
    virtual void prepareMaterialPointLight(P_CPUDriver::PointLightData* data, P_Material* material,
                                           unsigned flags) = 0;
    virtual void lightPoint(const P_CPUDriver::PointLightData* data, unsigned flags) = 0;
    virtual void prepareMaterialSpotLight(P_CPUDriver::SpotLightData* data, P_Material* material,
                                          unsigned flags) = 0;
    virtual void lightSpot(const P_CPUDriver::SpotLightData* data, unsigned flags) = 0;
    virtual void prepareMaterialFastSpotLight(P_CPUDriver::FastSpotLightData* data, P_Material* material,
                                              unsigned flags) = 0;
    virtual void lightFastSpot(const P_CPUDriver::FastSpotLightData* data, unsigned flags) = 0;
    // Spare vertices added to complete the last group of the structure granularity.
    virtual int round() = 0;
    virtual ~P_BasePipeline();

    P_CPUDriver* getDriver() const { return m_driver; }
    // The visible-polygon list the culls fill (capacity at least 1).
    P_PolygonBuffer::Polygon** getVisiblePolygons() { return m_visible; }
    int getVisibleCapacity() const { return m_visibleCapacity; }
    // Grows the visible-polygon list to hold at least count polygons.
    void reserveVisiblePolygons(int count);
    void releaseVisiblePolygons();

    // Polygons and vertices of the object being started (startObject).
    static int m_iPolygonCount;
    static int m_iVertexCount;

protected:
    explicit P_BasePipeline(P_CPUDriver* driver);

    P_CPUDriver* m_driver;
    P_PolygonBuffer::Polygon** m_visible = nullptr;
    int m_visibleCapacity = 0;
};
