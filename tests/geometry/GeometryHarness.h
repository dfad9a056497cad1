#pragma once
// The geometry tests' engine: the engine's mesh renderer on a geometry plug-in's driver (built
// from the plug-in's static library, with the math plug-in of its id active so that the planes
// lie in that driver's layout), drawing into an execute buffer that records the triangles it is
// asked to draw, and the same scene computed in double precision as the reference.

#include "ScreenImage.h"

#include "qe_core/P_MultiPassPipeline.h"
#include "qe_core/P_SinglePassPipeline.h"

#include "qe_core/P_ExecuteBuffer.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Mesh.h"
#include "qe_core/P_MeshRenderer.h"
#include "qe_core/P_PipelineContainer.h"
#include "qe_core/P_DirectionalLight.h"
#include "qe_core/P_SpotLight.h"

#include <memory>
#include <vector>

using Vec3 = M_Vector3Template<float>;
using Matrix = M_Matrix4x3Template<float>;

// Device vertices in memory (two coordinate sets, 40 bytes) and the triangles of pass 0 of every
// draw, resolved into their vertices.
class RecordingExecuteBuffer : public P_ExecuteBuffer {
public:
    static constexpr int SETS = 2;
    static constexpr int FLOATS = 6 + 2 * SETS;

    std::vector<DeviceTriangle> triangles;
    int unwrittenCorners = 0;  // indices drawn past the vertices the slot's runs wrote

    int DRV_allocateBuffers() override { return 1; }
    void DRV_deallocateBuffers() override { m_buffers.clear(); }
    void DRV_lockBuffers(int slot, int count, float**& writePointers, int& texCoordSets) override;
    void DRV_unlockBuffers(int, int) override {}
    void DRV_packIndices(int, int) override {}  // kept as 32-bit entries for reading
    int DRV_drawIndexed(int first, int count, int buffer) override;
    void DRV_setPass(P_Material*, int) override {}
    int DRV_changeMaterial(P_Material*, int) override { return 0; }
    void DRV_resizeBuffers(int count, int vertices) override;

private:
    std::vector<std::vector<float>> m_buffers;
    float* m_pointers[MAX_BUFFERS] = {};
};

struct View {
    int width = 640;
    int height = 480;
    float focal = 500.0f;  // pixels
    float nearZ = 1.0f;
    float farZ = 200.0f;
    Matrix cameraToWorld;  // rows right, up, forward; translation the eye
    std::vector<P_Camera::Plane> userPlanes;  // in the world, inside on their negative side
};

// A material whose one pass draws the vertex diffuse colour with alpha, the specular colour with
// fog and texture coordinate set 0 (what validation makes of a textured, lit material).
std::unique_ptr<P_Material> makeLitMaterial(const G_FColor& colour);

// The geometry plug-ins and the math plug-in each pairs with.
enum class GeometryPlugin { Scalar, SSE, K63D };

const char* nameOf(GeometryPlugin plugin);

class GeometryHarness {
public:
    // The SSE and 3DNow! plug-ins check the processor: the harness presents a processor with MMX,
    // 3DNow! and SSE (YR_CPU_VENDOR, YR_CPU_CAPS; Intel, or AMD for the 3DNow! pair) whatever the
    // machine, and restores the math driver that was active. The 3DNow! plug-in has no
    // single-pass pipeline.
    explicit GeometryHarness(GeometryPlugin plugin = GeometryPlugin::Scalar);
    ~GeometryHarness();

    GeometryPlugin plugin() const { return m_plugin; }
    P_CPUDriver& driver() { return *m_driver; }
    P_MultiPassPipeline& multi();
    P_SinglePassPipeline& single();
    RecordingExecuteBuffer& buffer() { return m_buffer; }

    void setView(const View& view);
    const View& view() const { return m_view; }
    void addLight(P_VirtualLight* light);  // directional, point or spot lights, placed in the world

    // Per-object values of the driver for an object placed by its object-to-world matrix.
    void setUpObject(P_Mesh& mesh);
    // The object as the engine draws it: nothing when its bounding box lies wholly outside the
    // view volume, else through the pipeline the routing picks.
    void draw(P_Mesh& mesh);
    // The whole object through one pipeline; the triangles land in buffer().triangles.
    void drawMultiPass(P_Mesh& mesh, P_Material& material);
    void drawSinglePass(P_Mesh& mesh, P_Material& material, unsigned cullMode = 0);
    // The same in double precision: exact roots, the specified attenuations, clipping each
    // polygon's fan triangles against the view volume.
    std::vector<DeviceTriangle> reference(P_Mesh& mesh, const P_Material& material);

    static constexpr unsigned FILL = 0x1 | 0x2 | 0x4 | 0x8 | 0x10;
    static constexpr unsigned CLIP = 0x1 | 0x6 | 0x18;

private:
    GeometryPlugin m_plugin;
    R_CPUDriver* m_previousMathDriver;
    std::unique_ptr<P_CPUDriver> m_driver;
    std::unique_ptr<P_PipelineContainer> m_container;
    std::unique_ptr<P_MeshRenderer> m_renderer;
    RecordingExecuteBuffer m_buffer;
    View m_view;
    std::vector<P_VirtualLight*> m_lights;
};
