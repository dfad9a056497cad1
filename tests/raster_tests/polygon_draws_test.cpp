// The polygon test's draws through a device that answers as the test scripts: a draw the device
// is still busy with is issued again, a bounded number of times; a frame with a failed draw
// gives no rate sample, and a measurement without samples gives no rate.
#include "RasterHarness.h"

#include "TestLog.h"

#include "quarzel_tests/Element_NPixel.h"

#include "dx6/Direct3D.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The run's device, except that draws answer `answer` the first `failures` times they are
// issued (every time with failures < 0) before the device draws them.
class ScriptedDevice final : public IDirect3DDevice3 {
public:
    // Wraps the device without taking a reference; the pointer must stay valid for as long as this
    // object is used.
    explicit ScriptedDevice(IDirect3DDevice3* device) : m_device(device) {}
    virtual ~ScriptedDevice() = default;

    // Handed back only while `failures` is not zero; with the defaults each draw goes straight to
    // the wrapped device.
    HRESULT answer = D3D_OK;
    int failures = 0;
    // Counts the draws issued, refused ones included, so a draw refused twice and then accepted
    // adds three.
    unsigned draws = 0;

    HRESULT QueryInterface(const IID& iid, void** object) override { return m_device->QueryInterface(iid, object); }
    // Reference counts are those of the wrapped device. Releasing through this object never
    // deletes it; its owner's scope does.
    DWORD AddRef() override { return m_device->AddRef(); }
    DWORD Release() override { return m_device->Release(); }
    HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software) override
    {
        return m_device->GetCaps(hardware, software);
    }
    HRESULT BeginScene() override { return m_device->BeginScene(); }
    HRESULT EndScene() override { return m_device->EndScene(); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        return m_device->SetRenderState(state, value);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        return m_device->GetRenderState(state, value);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override
    {
        return m_device->SetTextureStageState(stage, state, value);
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override
    {
        return m_device->GetTextureStageState(stage, state, value);
    }
    HRESULT SetTexture(DWORD stage, IDirect3DTexture2* texture) override { return m_device->SetTexture(stage, texture); }
    HRESULT GetTexture(DWORD stage, IDirect3DTexture2** texture) override { return m_device->GetTexture(stage, texture); }
    HRESULT ValidateDevice(DWORD* passes) override { return m_device->ValidateDevice(passes); }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override
    {
        return m_device->EnumTextureFormats(callback, context);
    }
    HRESULT SetRenderTarget(IDirectDrawSurface4* target, DWORD flags) override
    {
        return m_device->SetRenderTarget(target, flags);
    }
    HRESULT GetRenderTarget(IDirectDrawSurface4** target) override { return m_device->GetRenderTarget(target); }
    HRESULT AddViewport(IDirect3DViewport3* viewport) override { return m_device->AddViewport(viewport); }
    HRESULT DeleteViewport(IDirect3DViewport3* viewport) override { return m_device->DeleteViewport(viewport); }
    HRESULT SetCurrentViewport(IDirect3DViewport3* viewport) override { return m_device->SetCurrentViewport(viewport); }
    HRESULT GetCurrentViewport(IDirect3DViewport3** viewport) override
    {
        return m_device->GetCurrentViewport(viewport);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD count, DWORD flags) override
    {
        // scripted() counts the draw and uses up a failure, so it must be called exactly once for
        // each draw issued.
        return scripted() ? answer : m_device->DrawPrimitive(type, fvf, vertices, count, flags);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD count, WORD* indices,
                                 DWORD indexCount, DWORD flags) override
    {
        return scripted() ? answer
                          : m_device->DrawIndexedPrimitive(type, fvf, vertices, count, indices, indexCount, flags);
    }
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer* buffer, DWORD start, DWORD count,
                            DWORD flags) override
    {
        // Draws from vertex buffers bypass the script: they are neither counted nor failed.
        return m_device->DrawPrimitiveVB(type, buffer, start, count, flags);
    }
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer* buffer, WORD* indices, DWORD count,
                                   DWORD flags) override
    {
        return m_device->DrawIndexedPrimitiveVB(type, buffer, indices, count, flags);
    }

private:
    // Decides whether the draw being issued is refused. With `failures` at 3, the first three
    // calls return true and take it down to 0, the fourth returns false, and `draws` ends at 4.
    bool scripted()
    {
        ++draws;
        if (failures == 0)
            return false;
        // A negative count is left as it is, which is what makes the refusal permanent.
        if (failures > 0)
            --failures;
        return true;
    }

    IDirect3DDevice3* m_device;
};

// The 1000-pixel triangles (one draw a frame as a list), drawn through the scripted device.
class ScriptedPolygons final : public Element_NPixel {
public:
    // The device is fetched once, here, so the display has to be started before the polygons are
    // constructed; the fixture's constructor does that.
    explicit ScriptedPolygons(bool strips) : scripted(getD3DDevice())
    {
        setTestVariant(4);
        setStrips(strips);
    }
    // Released here because the base destructor runs after `scripted` is destroyed and can no
    // longer reach this class's device().
    ~ScriptedPolygons() override { release(); }

    ScriptedDevice scripted;

protected:
    // The function is const but the interface it returns is not, hence the cast; it is well
    // defined because the tests create their polygons as non-const objects.
    IDirect3DDevice3* device() const override { return const_cast<ScriptedDevice*>(&scripted); }
};

class PolygonDraws : public testing::Test {
protected:
    PolygonDraws() { harness.startDisplay(); }

    // Steps until the polygons finish (a run of 6 seconds at a quarter second a frame).
    static void measure(ScriptedPolygons& polygons)
    {
        polygons.init();
        // The loop has no limit of its own: it ends because the clock moves on whenever it is
        // read.
        while (!polygons.step())
            ;
    }

    // Declared before the harness, so the stepping clock is installed first and removed last.
    SteppingClock clock{0.25};
    RasterHarness harness;
};

TEST_F(PolygonDraws, ADeviceStillDrawingIsAskedAgainUntilItDraws)
{
    ScriptedPolygons polygons(false);
    polygons.scripted.answer = DDERR_WASSTILLDRAWING;
    polygons.scripted.failures = 3;
    polygons.init();
    polygons.step();
    // The repeated attempts belong to one draw: the device sees four, while the element reports a
    // single draw call.
    EXPECT_EQ(polygons.scripted.draws, 4u);  // three answers of still drawing, then drawn
    EXPECT_EQ(polygons.getLastDrawCalls(), 1u);
}

TEST_F(PolygonDraws, FramesWithAFailedDrawGiveNoSampleAndNoSampleGivesNoRate)
{
    const struct {
        HRESULT answer;
        // Chooses the call under test: a list goes through DrawPrimitive, strips through
        // DrawIndexedPrimitive.
        bool strips;
        // A part of the text expected in the log. The second space before D3DERR_INVALIDVERTEXTYPE
        // belongs to the error's own text, which begins with one.
        const char* logged;
    } cases[] = {
        {D3DERR_INVALIDPRIMITIVETYPE, false, "DrawPrimitive:  D3DERR_INVALIDPRIMITIVETYPE"},
        {D3DERR_INVALIDVERTEXTYPE, true, "DrawIndexedPrimitive:  D3DERR_INVALIDVERTEXTYPE"},
        // Still drawing for ever: asked again a bounded number of times, then a failed draw.
        {DDERR_WASSTILLDRAWING, false, "DrawPrimitive: DDERR_WASSTILLDRAWING"},
    };
    for (const auto& c : cases) {
        // Declared before the polygons, so it still exists when their destructor releases them.
        TestLog log;
        ScriptedPolygons polygons(c.strips);
        polygons.scripted.answer = c.answer;
        polygons.scripted.failures = -1;
        measure(polygons);
        EXPECT_EQ(polygons.getFrameTimes().count(), 0u) << c.logged;
        EXPECT_EQ(polygons.getPolygonRate(), 0.0f) << c.logged;
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.logged;
        if (c.answer == DDERR_WASSTILLDRAWING) {
            // A list frame has one draw, issued once and then repeated up to the limit, so
            // dividing gives the number of frames. The multiplication below fails if the division
            // left a remainder, that is, if some frame stopped at another number of attempts.
            const unsigned frames = polygons.scripted.draws / (1 + Element_NPixel::STILL_DRAWING_RETRIES);
            EXPECT_EQ(polygons.scripted.draws, frames * (1 + Element_NPixel::STILL_DRAWING_RETRIES));
            // Six seconds at a quarter second a frame make about 24 frames; the bound leaves room
            // for a few fewer.
            EXPECT_GE(frames, 21u);
        }
    }
}

TEST_F(PolygonDraws, OnlyTheFramesThatDrewEverythingAreSampled)
{
    ScriptedPolygons polygons(false);
    polygons.scripted.answer = D3DERR_INVALIDPRIMITIVETYPE;
    polygons.init();
    unsigned timed = 0, failed = 0;
    while (true) {
        // Every fourth frame fails its draw; the untimed first six never count.
        const bool fail = polygons.getFrameIndex() % 4 == 3;
        // One failure is enough to spoil the frame's only draw, provided this error is not
        // retried: a second attempt would succeed and the frame would be sampled after all.
        // Setting 0 otherwise leaves no failure over from an earlier frame.
        polygons.scripted.failures = fail ? 1 : 0;
        // Read before step(), so that it describes the frame about to be drawn.
        const bool isTimed = polygons.getFrameIndex() > 5;
        if (polygons.step())
            break;
        // The step that ends the run has already left the loop and is not counted.
        timed += isTimed ? 1 : 0;
        failed += fail && isTimed ? 1 : 0;
    }
    // Makes sure the next check means something: frames 7, 11 and 15 are both timed and failed.
    EXPECT_GE(failed, 3u);
    // If frames 6 to 22 were counted, 17 would be timed and 4 of them failed (7, 11, 15 and 19),
    // leaving 13 samples.
    EXPECT_EQ(polygons.getFrameTimes().count(), timed - failed);
    EXPECT_GT(polygons.getPolygonRate(), 0.0f);
}

}  // namespace
