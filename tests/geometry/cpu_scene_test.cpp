// The CPU test's scene through each geometry plug-in, bound as the program binds it: the SSE
// and 3DNow! pairs draw the scene the scalar pair draws, and every run draws the same vertices,
// however long its frames take and whatever the memory it is given held before.
#include "CpuTestScene.h"

#include <qe_core/P_CPUDriver.h>
#include <qe_core/P_DeviceVertex.h>
#include <qe_core/P_FrameObserver.h>
#include <qe_core/P_Material.h>
#include <yr_core/R_Exception.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
void runOnEveryPlugIn()
{
    CpuTestScene scene;
    ASSERT_NE(scene.bind(R_CPUDriver::IntelCeleron), nullptr);
    const CpuTestScene::Totals scalar = scene.run();
    EXPECT_GT(scalar.objectsInView, CpuTestScene::FRAMES);
    EXPECT_GT(scalar.polygonsRendered, 0);

    struct Case {
        R_CPUDriver::CPUID id;
        const char* name;
    };
    const Case cases[] = {{R_CPUDriver::IntelPentiumIII, "Intel Pentium(t)III"}, {R_CPUDriver::AMDK63D, "AMD K6-3D"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P_CPUDriver* geometry = scene.bind(c.id);
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->getID(), c.id);
        EXPECT_STREQ(geometry->getName(), c.name);
        const CpuTestScene::Totals totals = scene.run();
        // The box test decides alike; drawn polygons differ by particles (their own random
        // numbers), polygons at zero distance from the cull plane and clipped fans.
        EXPECT_EQ(totals.objectsInView, scalar.objectsInView);
        const double drawn = double(scalar.polygonsRendered);
        EXPECT_NEAR(double(totals.polygonsRendered), drawn, 0.01 * drawn);
    }
}
}

TEST(CpuTestScene, RunsOnEveryGeometryPlugInBoundToItsMathPlugIn)
{
    try {
        runOnEveryPlugIn();
    } catch (R_Exception* e) {
        FAIL() << e->getErrorMessage();
    }
}

namespace {
// Hashes each draw's referenced device vertices, in drawing order: the fields its material
// reads (position, the diffuse word with vertex diffuse or alpha, the specular word with vertex
// specular or fog, its coordinate sets).
class DrawnVertexHashes : public P_FrameObserver {
public:
    std::vector<uint64_t> hashes;

    void cleared(const RECT&, const G_Color&, int) override {}
    void copiedToTexture(const P_Map&, const P_Camera&) override {}
    void drawn(const P_Material& material, int pass, const float* vertices, int, int stride,
               const uint32_t* indices, int indexCount) override
    {
        const P_MaterialInfo& info = material.getMaterialInfo();
        std::vector<int> fields = {P_DeviceVertex::X, P_DeviceVertex::Y, P_DeviceVertex::DEPTH, P_DeviceVertex::RHW};
        if (info.getVertexUsage() & (P_MaterialInfo::VERTEX_DIFFUSE | P_MaterialInfo::VERTEX_ALPHA))
            fields.push_back(P_DeviceVertex::DIFFUSE);
        if (info.getVertexUsage() & (P_MaterialInfo::VERTEX_SPECULAR | P_MaterialInfo::VERTEX_FOG))
            fields.push_back(P_DeviceVertex::SPECULAR);
        for (int set = 0; set < info.passes[pass].texCoordCount; ++set)
            fields.insert(fields.end(), {P_DeviceVertex::u(set), P_DeviceVertex::v(set)});
        uint64_t hash = 1469598103934665603ull ^ uint64_t(pass);
        for (int i = 0; i < indexCount; ++i) {
            const float* vertex = vertices + size_t(indices[i]) * size_t(stride);
            for (const int field : fields) {
                uint32_t word;
                std::memcpy(&word, vertex + field, sizeof word);
                hash = (hash ^ word) * 1099511628211ull;
            }
        }
        hashes.push_back(hash);
    }
};

// The draws of the scene through each plug-in, in a child process whose allocator fills new and
// freed memory with bytes from `perturbation` (0: untouched).
std::vector<uint64_t> drawnUnderPerturbation(int perturbation)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipe[0]);
        mallopt(M_PERTURB, perturbation);
        std::vector<uint64_t> hashes;
        try {
            CpuTestScene scene;
            DrawnVertexHashes observer;
            for (const R_CPUDriver::CPUID id : {R_CPUDriver::IntelCeleron, R_CPUDriver::IntelPentiumIII, R_CPUDriver::AMDK63D}) {
                if (scene.bind(id))
                    scene.run(100);
            }
            hashes = observer.hashes;
        } catch (R_Exception*) {
        }
        const size_t bytes = hashes.size() * sizeof(uint64_t);
        const bool written = ::write(pipe[1], hashes.data(), bytes) == ssize_t(bytes);
        _exit(written ? 0 : 1);
    }
    ::close(pipe[1]);
    std::vector<uint64_t> hashes;
    uint64_t hash;
    while (::read(pipe[0], &hash, sizeof hash) == ssize_t(sizeof hash))
        hashes.push_back(hash);
    ::close(pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return hashes;
}
}

TEST(CpuTestScene, DrawsTheSameVerticesOnEveryRun)
{
    const std::vector<uint64_t> untouched = drawnUnderPerturbation(0);
    ASSERT_FALSE(untouched.empty());
    for (const int perturbation : {0xA5, 0x5A}) {
        SCOPED_TRACE(perturbation);
        const std::vector<uint64_t> perturbed = drawnUnderPerturbation(perturbation);
        ASSERT_EQ(perturbed.size(), untouched.size());
        const auto differs = std::mismatch(untouched.begin(), untouched.end(), perturbed.begin());
        EXPECT_EQ(differs.first, untouched.end()) << "draw " << (differs.first - untouched.begin()) << " differs";
    }
}
