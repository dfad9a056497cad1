#pragma once
// The scene and camera every speed test starts from.

class P_Camera;
class P_Scene;

// A scene whose ambient light and clearing colour are black with alpha 0.
P_Scene* newBlackScene();
// A camera over the whole screen with that field of view (radians) and clipping planes, added
// to the scene; it keeps the default orientation and position until the caller sets them.
P_Camera* newTestCamera(P_Scene& scene, float fieldOfView, float frontPlane, float backPlane);
