#pragma once
// Per-vertex hooks. While the engine processes an object it calls the hooks the object's
// material names with a range of pipeline vertices [first, end) and the pipeline that holds
// them; the hook reads positions and normals through the pipeline and writes colours back.
// m_object and m_camera are the object and camera being processed.

#include <cstdint>

class P_BasePipeline;
class P_Camera;
class P_Material;
class P_VirtualObject;

class P_ActionObject {
public:
    P_ActionObject() = default;
    virtual ~P_ActionObject();

    virtual void execute(int first, int end, P_BasePipeline& pipeline) = 0;

    P_VirtualObject* m_object = nullptr;
    P_Camera* m_camera = nullptr;
    uint8_t m_flags = 0;
};

// Writes each vertex's diffuse colour (the material's diffuse object).
class P_LightingObject : public P_ActionObject {
public:
    ~P_LightingObject() override;
};

// Writes each vertex's fog value, 0 (clear) to 255 (fully fogged).
class P_FogObject : public P_ActionObject {
public:
    ~P_FogObject() override;
};

// Writes each vertex's alpha.
class P_AlphaObject : public P_ActionObject {
public:
    ~P_AlphaObject() override;
};

// Runs around the use of a material (before its polygons and after them), for device state
// that the layers cannot express.
class P_MaterialSwitchObject {
public:
    virtual ~P_MaterialSwitchObject();
    virtual void apply(P_Material* material) = 0;
};

// Brackets a draw of a material by its switch objects: the one before when the guard is made,
// the one after when it goes, on every way out. The switch after runs from a destructor,
// possibly while another failure is on its way, so its own failure is logged and goes no
// further.
class P_MaterialSwitchGuard {
public:
    explicit P_MaterialSwitchGuard(P_Material& material);
    ~P_MaterialSwitchGuard();
    P_MaterialSwitchGuard(const P_MaterialSwitchGuard&) = delete;
    P_MaterialSwitchGuard& operator=(const P_MaterialSwitchGuard&) = delete;

private:
    P_Material& m_material;
};
