#pragma once
// The multi-pass geometry stages' arithmetic as plain loops over flat arrays, exactly as the
// scalar plug-in computes it (its own single-precision helpers, in its order): transformation
// with six-plane outcodes, one point light's diffuse and specular terms, conversion into device
// vertices with both colour words. The geometry bench times each stage beside the plug-in's; the
// CPU game bench chains all three as the bare cost of a vertex's way through the geometry.

#include "ReferenceMath.h"
#include "ScreenMapping.h"

#include "qe_core/P_CPUDriver.h"
#include "qe_core/P_VertexBuffer.h"

#include <vector>

struct GeometryPlainStages {
    using Vec3 = geometry_common::Vec3;

    // The view of the stages: object-to-view matrix, six object-space planes (outside positive),
    // the camera in object space and the screen mapping.
    struct View {
        geometry_common::Matrix objectToView;
        Vec3 planeNormals[6];
        float planeD[6] = {};
        Vec3 camera;
        geometry_common::ScreenMapping screen;
    };

    // The benches' view: 500 pixels a unit at z = 1, centre (320, 240) of a 640 x 480 screen,
    // near 1 and far 1000, the camera at the origin.
    static View benchView();
    // The benches' light: white, 5 units before the origin, reaching 1000 units, exponent 16.
    static P_CPUDriver::PointLightData benchLight();

    // `vertices` vertices along a curve in front of the camera, normals and coordinates varying.
    GeometryPlainStages(int vertices, const View& view, const P_CPUDriver::PointLightData& light);

    // Outcodes of the object-space positions, and the positions in view space.
    void transformAndOutcode();
    // Adds the light's terms at the object-space positions to the diffuse and specular colours.
    void pointLight();
    // Device vertices (ten floats) of the view-space positions, colours and coordinates.
    void conversion();
    // The colours as the material starts them: diffuse 20 (of 255), specular 0.
    void startColours();

    int count() const { return static_cast<int>(positions.size()); }

    View view;
    P_CPUDriver::PointLightData light;
    std::vector<Vec3> positions, normals, viewPositions, diffuse, specular;
    std::vector<P_VertexBuffer::UV> uv;
    std::vector<unsigned> codes;
    unsigned andCode = 0, orCode = 0;
    std::vector<float> device;
};
