#pragma once
// Engine objects the demo's parts make the same way.

#include <memory>

class P_Camera;
class P_Map;
class P_ObjectContainer;
class P_Scene;
class P_Sprite;
class P_Material;
struct G_FColor;

// A map of a picture file (and its alpha picture, or none), one mip level of 32-bit texels,
// validated.
std::unique_ptr<P_Map> newPictureMap(const char* pictureFile, const char* alphaFile);
// A sprite without material placed by its upper left corner at (0, 0).
std::unique_ptr<P_Sprite> newSprite();
// A scene with that ambient light and a clearing colour black with the alpha given.
std::unique_ptr<P_Scene> newDemoScene(const G_FColor& ambient, float clearingAlpha);
// A camera over the whole screen, with its field of view (radians) and planes, in
// the scene.
std::unique_ptr<P_Camera> newDemoCamera(float fov, float frontPlane, float backPlane, P_ObjectContainer* scene);
// Takes the object out of whatever holds it and puts it into the container.
void moveInto(P_Sprite& sprite, P_ObjectContainer* container);
