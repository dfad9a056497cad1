#pragma once
// The title, scene and camera every speed test starts from.

#include "px_core/G_FColor.h"

class P_Camera;
class P_Scene;

// The picture behind every speed test's title, and the title's colour.
inline constexpr const char* kTitlePicture = "data\\title01.jpg";
inline const G_FColor kTitleWhite(255.0f, 255.0f, 255.0f, 255.0f);

// A scene whose ambient light and clearing colour are black with alpha 0.
P_Scene* newBlackScene();
// A camera over the whole screen with that field of view (radians) and clipping planes, added
// to the scene; it keeps the default orientation and position until the caller sets them.
P_Camera* newTestCamera(P_Scene& scene, float fieldOfView, float frontPlane, float backPlane);
