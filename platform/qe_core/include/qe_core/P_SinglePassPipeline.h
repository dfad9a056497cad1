#pragma once
// A geometry pipeline that carries each vertex of one object's polygons of one material through
// the whole chain at once and writes device vertices and index lists straight into the
// execute buffer (beginSinglePassPolygon, appendVertices, appendPolygon).
//
// Engine call order per object: resetLights; add*Light for each light reaching the object
// (records already prepared for it); startRunTests; per material drawsNothing, and unless it
// answers true: prepareMaterial*Light for each added light in
// add order; startObject; per material startMaterial, then appendPolygons until it answers
// none or a polygon of another material; then processPolygonClip or processPolygonNoClip
// (with clipping when the fill flags have 0x2). Every material of an object uses the same
// clip fill bit.

#include "qe_core/P_BasePipeline.h"

class P_ExecuteBuffer;
class P_VirtualObject;

class P_SinglePassPipeline : public P_BasePipeline {
public:
    static constexpr int MAX_PLANES = 16;
    static constexpr int MAX_LIGHTS = 100;  // per kind
    static constexpr unsigned CULL_NONE = 1;  // the cull mode that keeps both sides

    ~P_SinglePassPipeline() override;

    virtual P_PolygonBuffer::Polygon* backfaceCull(int& visible, int& walked, P_PolygonBuffer::Polygon* first,
                                                   P_Material* material) = 0;
    virtual P_PolygonBuffer::Polygon* backfaceCullWithNormalCalculation(int& visible, int& walked,
                                                                        P_PolygonBuffer::Polygon* first,
                                                                        P_Material* material) = 0;
    virtual P_PolygonBuffer::Polygon* backfaceCullDualSided(int& visible, int& walked,
                                                            P_PolygonBuffer::Polygon* first,
                                                            P_Material* material) = 0;
    virtual void processPolygonClip(P_VirtualObject* object, P_ExecuteBuffer* buffer, unsigned cullMode) = 0;
    virtual void processPolygonNoClip(P_VirtualObject* object, P_ExecuteBuffer* buffer, unsigned cullMode) = 0;
    // Culls and outputs polygons from *polygons on while they have the buffer's append
    // material; *polygons is left at the first polygon not done (none at the chain's end).
    // Cull mode 0 back faces, 1 none (double sided), 2 back faces by computed normals.
    virtual void appendPolygons(P_PolygonBuffer::Polygon** polygons, P_VirtualObject* object,
                                P_ExecuteBuffer* buffer, unsigned cullMode) = 0;
    // Before an object's runs, with its planes and camera in the driver: drawsNothing then
    // answers for its runs.
    virtual void startRunTests(P_VirtualObject& object);
    // True when appendPolygons, clipping, would draw nothing of the run from `first` (the
    // polygons that share its material): each one skipped, facing away or with every corner
    // beyond one plane. Asked before the run is started; the engine then leaves the run out,
    // its lights unprepared and no buffer locked. False when the pipeline cannot tell cheaply.
    virtual bool drawsNothing(const P_PolygonBuffer::Polygon* first, unsigned cullMode);
    virtual void resetLights() = 0;
    virtual void addDirectionalLight(const P_CPUDriver::DirectionalLightData* data) = 0;
    virtual void addPointLight(const P_CPUDriver::PointLightData* data) = 0;
    virtual void addSpotLight(const P_CPUDriver::SpotLightData* data) = 0;
    virtual void addFastSpotLight(const P_CPUDriver::FastSpotLightData* data) = 0;

protected:
    explicit P_SinglePassPipeline(P_CPUDriver* driver);

    // Sets up the visible-polygon list for `visible` polygons.
    void initialize(int visible);
    void deinitialize();
};
