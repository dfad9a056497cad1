#pragma once
// The engine as the scene tests need it: the render tests' device (RenderDevice.h) with the scalar
// geometry driver, and a rendering driver (the null driver, or Direct3D on
// EGL) in a 640 x 480 mode. Owned by a test suite: made in SetUpTestSuite, dropped in
// TearDownTestSuite.

#include <px_core/G_Image.h>
#include <qe_core/P_Driver.h>

class P_Device;

class EngineRig {
public:
    static constexpr unsigned WIDTH = 640, HEIGHT = 480;

    // Loads the plug-ins and starts the driver of that id; driver() is none when it cannot.
    explicit EngineRig(P_Driver::DriverID id);
    ~EngineRig();
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    P_Driver* driver() const { return m_driver; }
    // The frame drawn last.
    G_Image screenshot() const;

private:
    P_Device* m_device = nullptr;
    P_Driver* m_driver = nullptr;
};
