#pragma once
// The scene the scene-render tests and the scene bench draw: a lit cube of two textured
// materials on alternate faces, a ground grid below the eye that runs from behind it to far ahead
// (it crosses the near plane), a grid above the eye that faces away from it, a directional and a
// point light, and the camera at the origin looking along +z.

#include "qe_core/P_Camera.h"
#include "qe_core/P_DirectionalLight.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Mesh.h"
#include "qe_core/P_PointLight.h"
#include "qe_core/P_Scene.h"

#include <cstdint>
#include <memory>
#include <vector>

struct LitScene {
    static constexpr float CUBE_HALF = 0.75f;
    static constexpr uint8_t CHECKER_DARK = 192;  // the checker's light grey; the other texels are white

    std::unique_ptr<P_Map> checker;
    std::unique_ptr<P_Material> red, pink, green;
    std::unique_ptr<P_Mesh> cube, ground, ceiling;
    P_DirectionalLight sun{255, 255, 255, 0.3f};
    P_PointLight lamp{100, 100, 80, 0.5f};
    P_Scene scene;
    P_Camera camera;

    explicit LitScene(const G_Color& clear);
    ~LitScene();
    LitScene(const LitScene&) = delete;
    LitScene& operator=(const LitScene&) = delete;

    void turnCube(float angle);

private:
    std::vector<P_BaseObject*> objects();
};
