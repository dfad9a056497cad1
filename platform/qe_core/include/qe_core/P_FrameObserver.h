#pragma once
// Watches what the engine hands the rendering driver in a frame: the clears, each draw of a
// material's pass with its device vertices and triangles, and each copy of the frame into a
// render-target map. Benches replay frames from it; nothing of the engine depends on it. One
// observer at a time, installed for as long as it watches.

#include "dx6/Types.h"
#include "px_core/G_Color.h"

#include <cstdint>

class P_Camera;
class P_Map;
class P_Material;

class P_FrameObserver {
public:
    P_FrameObserver();
    virtual ~P_FrameObserver();
    P_FrameObserver(const P_FrameObserver&) = delete;
    P_FrameObserver& operator=(const P_FrameObserver&) = delete;

    // A rectangle of the frame (pixels) cleared to the colour: clearing mode 1 depth only, 2
    // colour and depth.
    virtual void cleared(const RECT& rect, const G_Color& colour, int clearingMode) = 0;
    // One pass of a material drawn: `vertexCount` device vertices of `stride` floats and a
    // triangle list of indices into them.
    virtual void drawn(const P_Material& material, int pass, const float* vertices, int vertexCount, int stride,
                       const uint32_t* indices, int indexCount) = 0;
    // The camera's area of the frame copied into the map.
    virtual void copiedToTexture(const P_Map& map, const P_Camera& camera) = 0;

    // None while nobody watches.
    static P_FrameObserver* current();
};
