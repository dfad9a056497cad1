// A mesh, its view (with extra clipping planes), its lights and its material made from the
// input's bytes (raw floats, so not-a-numbers, infinities and denormals come as they may;
// zero-area polygons and polygons of up to 255 corners) drawn through both pipelines of every
// geometry plug-in: no sanitizer report, and every index a draw reads names a vertex its run
// wrote.

#include "GeometryHarness.h"

#include "qe_core/P_FastSpotLight.h"
#include "qe_core/P_SourceData.h"
#include "yr_core/R_Exception.h"

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Reads past the end give zeros, so an input of whatever length, even an empty one, still builds a
// complete scene. The data is borrowed and must outlive the reader.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    float number()
    {
        // A braced list is evaluated left to right, which fixes the order in which the bytes are
        // consumed.
        uint8_t b[4] = {byte(), byte(), byte(), byte()};
        float f;
        std::memcpy(&f, b, sizeof f);
        return f;
    }
    Vec3 vector() { return {number(), number(), number()}; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// A setting the engine refuses (a zero direction, say) keeps what the object had.
template <class Set>
void settle(Set set)
{
    // The engine throws its exceptions as pointers, so the handler has to catch R_Exception* and
    // not a reference.
    try {
        set();
    } catch (R_Exception*) {
    }
}

// The polygons point at the material, so it is declared before the mesh and destroyed after it.
// The order of reads in the constructor is the input format: moving one changes what existing
// inputs mean.
struct Input {
    std::unique_ptr<P_Material> material = makeLitMaterial(G_FColor(100, 100, 100, 255));
    std::unique_ptr<P_Mesh> mesh = std::make_unique<P_Mesh>();
    P_PointLight point{200, 200, 200, 1};
    P_SpotLight spot{200, 200, 200, 1};
    P_FastSpotLight fastSpot{200, 200, 200, 1};
    P_DirectionalLight sun{200, 200, 200, 1};
    View view;
    unsigned lightingFlags = 0;

    explicit Input(Bytes& in)
    {
        // From 1 to 64, never 0, because the corner indices below are taken modulo this count.
        const int vertices = 1 + in.byte() % 64;
        P_VertexBuffer& vb = mesh->getSourceData()->getVertexBuffer();
        for (int i = 0; i < vertices; ++i) {
            const int v = mesh->allocateVertex(1);
            vb.getVertexStructure(v).position = in.vector();
            vb.getVertexStructure(v).normal = in.vector();
            vb.setUV(v, 0, P_VertexBuffer::UV(in.number(), in.number()));
        }
        const int polygons = 1 + in.byte() % 8;
        for (int k = 0; k < polygons; ++k) {
            // From 3 to 255: a byte of 252 gives 255 corners and 253 wraps back to 3.
            const int corners = 3 + in.byte() % 253;
            P_PolygonBuffer::Polygon* p = mesh->allocatePolygon(corners, material.get(), 1);
            // Each index names an allocated vertex, so a bad index in a draw cannot come from the
            // mesh. Repeated vertices are allowed and make degenerate polygons.
            for (int c = 0; c < corners; ++c)
                p->vertices[c] = in.byte() % vertices;
            p->flags |= uint32_t(in.byte() & 0x3) << 8;  // skipped, same plane
            // The stored plane is read separately from the corners, so it may disagree with the
            // polygon's real geometry.
            p->normal = in.vector();
            p->d = in.number();
        }
        // Has to follow the vertex loop, as the bounds depend on the positions.
        mesh->calculateBoundingVolumes();
        lightingFlags = in.byte() & 0x7;
        mesh->setMaterialLightingFlags(lightingFlags);

        view.cameraToWorld = Matrix::identity();
        view.cameraToWorld.translation = in.vector();
        const int planes = in.byte() % 11;
        for (int k = 0; k < planes; ++k) {
            // Both vectors are read before the attempt, so a refused plane uses up its bytes and
            // simply is not added. The local point hides the light of the same name.
            const Vec3 n = in.vector();
            const Vec3 point = in.vector();
            settle([&] { view.userPlanes.emplace_back(n, point); });
        }

        // The argument is evaluated before the setter can throw, so a refused value still consumes
        // its bytes and the later fields stay in step.
        settle([&] { point.setPosition(in.vector()); });
        settle([&] { point.setFalloffRange(in.number()); });
        settle([&] { point.setHotspotRange(in.number()); });
        settle([&] { spot.setPosition(in.vector()); });
        settle([&] { spot.setDirection(in.vector()); });
        settle([&] { spot.setFalloffAngle(in.number()); });
        settle([&] { spot.setHotspotAngle(in.number()); });
        settle([&] { spot.setFalloffRange(in.number()); });
        settle([&] { fastSpot.setPosition(in.vector()); });
        settle([&] { fastSpot.setDirection(in.vector()); });
        settle([&] { fastSpot.setFalloffAngle(in.number()); });
        settle([&] { fastSpot.setFalloffRange(in.number()); });
        settle([&] { sun.setDirection(in.vector()); });

        P_MaterialInfo::Pass& pass = material->getMaterialInfo().passes[0];
        for (P_MaterialInfo::Variable* v : {&pass.diffuse, &pass.alpha, &pass.specular, &pass.fog}) {
            // Zero terms keep the variable makeLitMaterial set up; 1 to 8 terms replace it with
            // raw bytes, whether or not they are meaningful term codes.
            const int terms = in.byte() % 9;
            if (terms > 0)
                v->clear();
            for (int t = 0; t < terms; ++t)
                v->append(in.byte());
        }
    }
};

// Every plug-in gets a fresh harness but the same input. The lights are handed over by pointer, so
// the input has to outlive each harness.
void drawEverywhere(Input& input)
{
    for (GeometryPlugin plugin : {GeometryPlugin::Scalar, GeometryPlugin::SSE, GeometryPlugin::K63D}) {
        GeometryHarness harness(plugin);
        for (P_VirtualLight* light : std::initializer_list<P_VirtualLight*>{&input.point, &input.spot, &input.fastSpot,
                                                                           &input.sun})
            harness.addLight(light);
        harness.setView(input.view);
        harness.drawMultiPass(*input.mesh, *input.material);
        if (plugin != GeometryPlugin::K63D) {  // it has no single-pass pipeline
            harness.drawSinglePass(*input.mesh, *input.material, 0);
            harness.drawSinglePass(*input.mesh, *input.material, 2);
        }
        harness.draw(*input.mesh);
        // An index to a vertex that was never written need not trip a sanitizer, so the harness's
        // count is turned into a crash the fuzzer can see.
        if (harness.buffer().unwrittenCorners != 0)
            std::abort();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    Input input(in);
    // Refused settings were already absorbed while the input was built, so an engine exception
    // from drawing counts as a failure: its message is printed before the abort.
    try {
        drawEverywhere(input);
    } catch (R_Exception* e) {
        std::fprintf(stderr, "%s\n", e->getErrorMessage());
        std::abort();
    }
    return 0;
}
