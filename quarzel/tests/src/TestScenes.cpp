/*
 * Makes the scenes and cameras of the tests with their common settings, so that a test only has to
 * choose the field of view and the planes. The camera joins the given scene before it is returned.
 */
#include "quarzel_tests/TestScenes.h"

#include "quarzel/Allocation.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Scene.h"

P_Scene* newBlackScene()
{
    P_Scene* scene = newScene();
    const G_FColor clearBlack(0.0f, 0.0f, 0.0f, 0.0f);
    scene->setAmbientLight(clearBlack);
    scene->setClearingColor(clearBlack);
    return scene;
}

P_Camera* newTestCamera(P_Scene& scene, float fieldOfView, float frontPlane, float backPlane)
{
    P_Camera* camera = newCamera();
    camera->setFOV(fieldOfView);
    // The viewport is given in the 640 x 480 screen, which the display mode scales.
    camera->setViewport(0.0f, 0.0f, P_Camera::SCREEN_WIDTH, P_Camera::SCREEN_HEIGHT);
    camera->setFrontPlane(frontPlane);
    camera->setBackPlane(backPlane);
    camera->addTo(&scene);
    return camera;
}
