#pragma once
// The engine's side of the geometry pipelines: it fills the geometry driver's per-frame and
// per-object values (view planes scaled to pixels, the same planes in object space, the camera
// in object space, the object-to-view matrix, centre and depth constants), prepares the lights,
// and drives either pipeline through its call order into an execute buffer.
//
// Routing: an object goes through the single-pass pipeline when the driver's policy allows it
// (P_CPUDriver::usesSinglePass: a single-pass pipeline exists, the vertex count is within the
// driver's limit, P_CPUDriver::forceMultiPass unset), its vertices fit one execute-buffer slot,
// there are at most 16 clipping planes and at most 100 lights of each kind reach it; otherwise
// through the multi-pass pipeline. Tests force either pipeline with
// forceMultiPass or by calling drawMultiPass / drawSinglePass directly.
//
// Each material run of an object is an execute-buffer run of its own on either pipeline, drawn
// with that material's passes; the single-pass pipeline starts each run as an object.
//
// Multi-pass stamps come from the vertex buffer (P_VertexBuffer::nextBatchStamps), so a stamp
// never repeats within a run and a copied buffer trusts no stamp of its original. Pipeline
// indices of an object stay below 65536: a batch that could pass it starts the object over.

#include "qe_core/P_CPUDriver.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_PolygonBuffer.h"
#include "px_core/G_FColor.h"

#include "yr_core/M_Matrix.h"

#include <memory>
#include <vector>

class P_Driver;
class P_ExecuteBuffer;
class P_Material;
class P_PipelineContainer;
class P_VertexBuffer;
class P_VirtualLight;
class P_VirtualObject;

class P_MeshRenderer {
public:
    using Matrix = M_Matrix4x3Template<float>;

    // A light with its records, prepared for the current frame and object.
    struct Light {
        enum Kind { DIRECTIONAL, POINT, SPOT, FAST_SPOT } kind = POINT;
        P_VirtualLight* light = nullptr;
        bool reaches = true;  // its object preparation for the current object (a fast spot may miss)
        P_CPUDriver::DirectionalLightData directional{};
        P_CPUDriver::PointLightData point{};
        P_CPUDriver::SpotLightData spot{};
        P_CPUDriver::FastSpotLightData fastSpot{};
    };

    // materialDriver: when given, materials not validated for it are validated before they are
    // drawn (a scene render); without it the materials' infos are used as they stand.
    P_MeshRenderer(P_CPUDriver& driver, P_PipelineContainer& container, P_Driver* materialDriver = nullptr);
    P_MeshRenderer(const P_MeshRenderer&) = delete;
    P_MeshRenderer& operator=(const P_MeshRenderer&) = delete;

    // The frame's view: the camera's placement, its projection into the display mode, its front
    // and back planes, and extra clipping planes in the world (inside on their negative side).
    void setView(const Matrix& cameraToWorld, const P_Camera::Projection& projection, float nearZ, float farZ,
                 const P_Camera::Plane* userPlanes = nullptr, int userPlaneCount = 0);
    // The frame's lights (switched-on lights of any kind); prepares their frame records.
    void setLights(const std::vector<P_VirtualLight*>& lights);
    const std::vector<Light>& getLights() const { return m_lights; }
    // The scene's ambient light (0 to 255): a lit material starts its vertices at the ambient
    // times its colour / 255; white until set.
    void setAmbient(const G_FColor& ambient) { m_ambient = ambient; }

    // Fills the driver's per-object values and prepares the lights for the object.
    void setUpObject(P_VirtualObject& object);
    // The same for an object whose geometry is in world coordinates.
    void setUpWorld(P_VirtualObject& object);
    // Lights the multi-pass pipeline's batch with the lights that reach the object set up last
    // (light flags of P_BasePipeline).
    void lightBatch(P_Material& material, unsigned lighting);
    // The whole object through the pipeline the routing policy picks, unless its bounding box
    // is wholly outside the view volume; a drawn object gets its executeVisible first.
    // testView then drawInView.
    void draw(P_VirtualObject& object, P_ExecuteBuffer& buffer);
    // What an object's bounding test found: the object-to-view matrix it tested with (the part
    // of the object's set-up the test needs) and the OR of its box corners' outcodes.
    struct ViewTest {
        Matrix toView;
        unsigned outcode = 0;
    };
    // draw's first half: false when the object draws nothing (no source data, no polygons, or
    // a box wholly outside the view volume). Leaves the geometry driver's values as they were.
    bool testView(P_VirtualObject& object, ViewTest& test);
    // draw's second half for an object testView passed, with what the test found: the object
    // must not have moved or changed its geometry since.
    void drawInView(P_VirtualObject& object, const ViewTest& test, P_ExecuteBuffer& buffer);
    // The whole object through one pipeline, with no bounding test. cullMode is the single-pass
    // facing test of single-sided materials; double-sided ones are drawn from both sides.
    void drawMultiPass(P_VirtualObject& object, P_ExecuteBuffer& buffer);
    void drawSinglePass(P_VirtualObject& object, P_ExecuteBuffer& buffer, unsigned cullMode = 0);

    // What the pipelines are told about a material: whether it is lit, its coordinate-set
    // count, the fill flags (outcodes always, so every material of an object keeps the same
    // clip bit) and the clip flags covering every attribute its passes read. Made in one look
    // at its passes: every run drawn asks for all four.
    struct MaterialSetUp {
        bool lit;
        int stages;
        unsigned fill;
        unsigned clip;
    };
    static MaterialSetUp setUpOf(const P_Material& material);

private:
    // planes: the clip planes the object's vertices are tested against (the bounding test's
    // outcode; all ones where no bounding test ran).
    void multiPass(P_VirtualObject& object, P_ExecuteBuffer& buffer, unsigned planes);
    G_FColor startColour(const P_Material& material, bool lit) const;
    void singlePass(P_VirtualObject& object, P_ExecuteBuffer& buffer, unsigned cullMode);
    // False when the material draws nothing.
    bool prepareMaterial(P_Material& material);
    // From p on, passes over the runs of materials that draw nothing: the material of the run p
    // then starts, none at the end of the polygons.
    P_Material* nextDrawnRun(P_PolygonBuffer::Polygon*& p);
    bool lightsFitSinglePass() const;
    void setUpSpace(P_VirtualObject& object, const Matrix& toWorld, const Matrix& toObject);
    // All the bounding test needs of an object's set-up; the rest (camera, planes, lights in
    // object space) waits until the object is known to be in view.
    Matrix objectToView(const Matrix& toWorld) const;
    void setUpObjectSpace(P_VirtualObject& object, const Matrix& toObject);
    void clipPolygon(const int* corners, int n, std::vector<int>& out, std::vector<int>& counts);
    void drawMaterialRun(P_VirtualObject& object, P_Material& material, P_ExecuteBuffer& buffer,
                         P_PolygonBuffer::Polygon*& polygon, unsigned planes);

    P_CPUDriver& m_driver;
    P_PipelineContainer& m_container;
    P_Driver* m_materialDriver;
    Matrix m_cameraToWorld;
    Matrix m_worldToCamera;  // its inverse, once per view
    // The driver's view planes read back once per view, as the per-object set-up takes them.
    M_Vector3Template<float> m_viewNormals[P_Camera::MAX_CLIPPING_PLANES];
    float m_viewD[P_Camera::MAX_CLIPPING_PLANES] = {};
    int m_viewPlaneCount = 0;
    P_Camera::Projection m_projection{};
    std::vector<Light> m_lights;
    // The clipper's working lists: pipeline indices with their outcodes.
    struct ClipCorner {
        int index;
        unsigned outcode;
    };
    std::vector<ClipCorner> m_clipCorners, m_clipList, m_clipScratch;
    G_FColor m_ambient{255.0f, 255.0f, 255.0f, 255.0f};
};
