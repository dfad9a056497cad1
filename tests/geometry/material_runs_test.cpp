// Objects whose polygons use several materials, drawn by P_Scene::render through the scalar
// geometry plug-in into the null rendering driver with each pipeline forced in turn. The null
// driver's execute buffer is given a recorder: every draw is rasterised into a picture of its
// material and pass, and the device calls are logged, so the two pipelines compare draw for draw.

#include "MeshFixtures.h"
#include "P_CeleronCPUDriver.h"
#include "ScreenImage.h"

#include "qe_core/P_ActionObject.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Scene.h"

#include <qe_drv_null/P_Null.h>
#include <qe_drv_null/P_NullExecuteBuffer.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

struct DeviceCall {
    std::string what;  // "pass", "material", "draw", "before", "after"
    const P_Material* material;
    int pass;
};

// One picture per material, pass and colour word (0 diffuse, 1 specular; black when the pass
// does not read it).
using PictureKey = std::tuple<const P_Material*, int, int>;

struct Recording {
    std::map<PictureKey, ScreenImage> pictures;
    std::vector<DeviceCall> calls;

    void clear()
    {
        pictures.clear();
        calls.clear();
    }
};

class RecordingNullBuffer : public P_NullExecuteBuffer {
public:
    RecordingNullBuffer(P_Null* driver, Recording& recording) : P_NullExecuteBuffer(driver), m_recording(recording) {}

    void DRV_setPass(P_Material* material, int pass) override
    {
        m_material = material;
        m_pass = pass;
        m_recording.calls.push_back({"pass", material, pass});
    }
    int DRV_changeMaterial(P_Material* material, int pass) override
    {
        m_recording.calls.push_back({"material", material, pass});
        return 0;
    }
    int DRV_drawIndexed(int first, int count, int buffer) override
    {
        m_recording.calls.push_back({"draw", m_material, m_pass});
        const auto* block = static_cast<const MemoryBlock*>(getVertexBuffer(getCurrentSlot(), buffer));
        const auto* indices = reinterpret_cast<const uint16_t*>(getIndices()) + first;
        const size_t floats = getVertexSize() / sizeof(float);
        const uint32_t usage = m_material->getMaterialInfo().passes[m_pass].usage;
        const bool used[2] = {(usage & (P_MaterialInfo::USE_DIFFUSE | P_MaterialInfo::USE_ALPHA)) != 0,
                              (usage & (P_MaterialInfo::USE_SPECULAR | P_MaterialInfo::USE_FOG)) != 0};
        for (int word = 0; word < 2; ++word) {
            std::vector<DeviceTriangle> triangles(size_t(count / 3));
            for (int i = 0; i < count; ++i) {
                const float* f = block->data + indices[i] * floats;
                DeviceVertex& v = triangles[size_t(i / 3)].corner[i % 3];
                v.x = f[P_DeviceVertex::X];
                v.y = f[P_DeviceVertex::Y];
                v.z = f[P_DeviceVertex::DEPTH];
                v.rhw = f[P_DeviceVertex::RHW];
                // A word the pass does not read may hold anything.
                if (used[word])
                    std::memcpy(&v.diffuse, &f[word == 0 ? P_DeviceVertex::DIFFUSE : P_DeviceVertex::SPECULAR], 4);
            }
            m_recording.pictures.try_emplace({m_material, m_pass, word}, WIDTH, HEIGHT)
                .first->second.draw(triangles);
        }
        return 0;
    }

private:
    Recording& m_recording;
    P_Material* m_material = nullptr;
    int m_pass = 0;
};

class RecordingNull : public P_Null {
public:
    explicit RecordingNull(Recording& recording)
        : P_Null("NullDriver", "NullDriver", "N/A", P_Driver::NullDriver), m_recording(recording)
    {
    }
    P_ExecuteBuffer* DRV_createExecuteBuffer() override { return new RecordingNullBuffer(this, m_recording); }

private:
    Recording& m_recording;
};

// Logs its use as a device call.
class LoggingSwitch : public P_MaterialSwitchObject {
public:
    LoggingSwitch(const char* what, Recording& recording) : m_what(what), m_recording(recording) {}
    void apply(P_Material* material) override { m_recording.calls.push_back({m_what, material, -1}); }

private:
    const char* m_what;
    Recording& m_recording;
};

class MaterialRuns : public ::testing::Test {
protected:
    Recording recording;
    RecordingNull driver{recording};
    P_CeleronCPUDriver geometry;
    P_Scene scene;
    P_Camera camera;
    std::unique_ptr<P_Material> spare = makeSolidLayers(1, G_Color(0, 0, 0, 255));
    std::unique_ptr<P_Mesh> cube = makeCube(0.75f, spare.get());

    MaterialRuns()
    {
        driver.init();
        driver.setFullscreenMode(nullptr, WIDTH, HEIGHT, 16, 2, 0, driver.DRV_getZBufferFormat(), 0);
        P_CPUDriver::m_activeDriver = &geometry;
        camera.setFrontPlane(0.5f);
        camera.setBackPlane(100.0f);
        // Turned to show its faces -x, -y and -z alike.
        M_Matrix3Template<float> orientation;
        orientation.setAxisRotation(M_Vector3Template<float>(1.0f, -1.0f, 0.0f), 0.9553f);
        cube->setOrientation(orientation);
        cube->setPosition(0.0f, 0.0f, 5.0f);
        cube->addTo(&scene);
        camera.addTo(&scene);
    }
    ~MaterialRuns() override
    {
        cube->remove();
        camera.remove();
        P_CPUDriver::forceMultiPass = false;
        P_CPUDriver::m_activeDriver = nullptr;
        P_Material::releaseDeviceMaterialInfos();
        driver.restoreDisplayMode();
        driver.deinit();
    }

    Recording render(bool multiPass)
    {
        recording.clear();
        P_CPUDriver::forceMultiPass = multiPass;
        scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
        return recording;
    }
};

// Faces of two and of three materials whose pass counts differ, a material of more passes
// following one of fewer: each material's polygons are drawn with that material's passes, the
// same through both pipelines.
TEST_F(MaterialRuns, EachMaterialsFacesAreDrawnWithItsOwnPassesThroughBothPipelines)
{
    auto one = makeSolidLayers(2, G_Color(60, 20, 10, 255));
    auto two = makeSolidLayers(5, G_Color(10, 50, 20, 255));
    auto three = makeSolidLayers(8, G_Color(20, 10, 40, 255));
    // Materials of the faces -x, +x, -y, +y, -z, +z, and the materials seen.
    struct Case {
        std::vector<P_Material*> faces, materials;
    };
    const Case cases[] = {
        {{one.get(), two.get(), two.get(), one.get(), one.get(), two.get()}, {one.get(), two.get()}},
        {{one.get(), two.get(), two.get(), three.get(), three.get(), one.get()}, {one.get(), two.get(), three.get()}},
    };
    for (const auto& [faces, materials] : cases) {
        SCOPED_TRACE(testing::Message() << materials.size() << " materials");
        paintPolygons(*cube, faces);
        const Recording multi = render(true);
        for (size_t k = 0; k < materials.size(); ++k)
            EXPECT_EQ(materials[k]->getMaterialInfo().passCount, int(k) + 1);
        const Recording single = render(false);

        // Every pass of every material shows some of its faces.
        size_t pictures = 0;
        for (P_Material* m : materials)
            pictures += 2 * size_t(m->getMaterialInfo().passCount);
        ASSERT_EQ(multi.pictures.size(), pictures);
        ASSERT_EQ(single.pictures.size(), pictures);
        for (const auto& [key, picture] : multi.pictures) {
            const auto [material, pass, word] = key;
            SCOPED_TRACE(testing::Message() << "material of " << material->getMaterialInfo().passCount
                                            << " passes, pass " << pass << ", colour word " << word);
            const auto other = single.pictures.find(key);
            ASSERT_NE(other, single.pictures.end());
            int covered = 0;
            for (int y = 0; y < HEIGHT; ++y)
                for (int x = 0; x < WIDTH; ++x)
                    covered += picture.covered(x, y) ? 1 : 0;
            EXPECT_GT(covered, 1000);
            EXPECT_EQ(picture.countDifferences(other->second, 1.0f, 1e-5f), 0);
        }
    }
}

// A material's switch objects bracket each of its draws on both pipelines: "before" after the
// pass's device set-up, so that what it sets holds for the draw, "after" right after the draw.
TEST_F(MaterialRuns, SwitchObjectsBracketEachDrawOfTheirMaterial)
{
    auto plain = makeSolidLayers(1, G_Color(60, 20, 10, 255));
    auto switched = makeSolidLayers(4, G_Color(10, 50, 20, 255));
    LoggingSwitch before("before", recording), after("after", recording);
    switched->setMaterialSwitchObjectBefore(&before);
    switched->setMaterialSwitchObjectAfter(&after);
    paintPolygons(*cube, {plain.get(), switched.get(), switched.get(), plain.get(), plain.get(), switched.get()});
    for (bool multiPass : {true, false}) {
        SCOPED_TRACE(multiPass ? "multi-pass" : "single-pass");
        const std::vector<DeviceCall> calls = render(multiPass).calls;
        int draws = 0;
        for (size_t i = 0; i < calls.size(); ++i) {
            const DeviceCall& c = calls[i];
            if (c.what == "before" || c.what == "after") {
                EXPECT_EQ(c.material, switched.get());
            }
            if (c.what != "draw")
                continue;
            if (c.material != switched.get()) {
                EXPECT_TRUE(i + 1 == calls.size() || calls[i + 1].what == "pass") << i;
                continue;
            }
            ++draws;
            ASSERT_GE(i, 3u);
            ASSERT_LT(i + 1, calls.size());
            EXPECT_EQ(calls[i - 3].what, "pass");
            EXPECT_EQ(calls[i - 2].what, "material");
            EXPECT_EQ(calls[i - 2].pass, c.pass);
            EXPECT_EQ(calls[i - 1].what, "before");
            EXPECT_EQ(calls[i + 1].what, "after");
        }
        EXPECT_GE(draws, 2);
    }
}

}  // namespace
