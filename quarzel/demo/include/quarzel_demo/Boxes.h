#pragma once
// The cubes part's lattice: unit cubes in a grid that follows a target one cell at a time, so
// that it seems endless, lit per vertex by the program's one box lighter.

#include "qe_core/P_ActionObject.h"
#include "qe_core/P_Mesh.h"
#include "px_core/G_FColor.h"
#include "yr_core/M_Vector.h"

#include <memory>
#include <vector>

class P_Material;

// One cube of side 1 about its origin: 8 corners, 6 four-cornered faces, all of the material.
class Box : public P_Mesh {
public:
    explicit Box(P_Material* material);
    ~Box() override;
    const char* getObjectType() const override { return "Box"; }
};

class BoxContainer : public P_VirtualObject {
public:
    static constexpr float kCellSize = 1.5f;
    static constexpr float kBoxScale = 0.82f;

    BoxContainer(P_Material* material, unsigned countX, unsigned countY, unsigned countZ);
    ~BoxContainer() override;
    BoxContainer(const BoxContainer&) = delete;
    BoxContainer& operator=(const BoxContainer&) = delete;

    const char* getObjectType() const override { return "BoxContainer"; }

    // On each axis where the target is more than a cell away, the lattice steps toward it.
    void follow(const P_BaseObject& target);
    size_t getBoxCount() const { return m_boxes.size(); }
    Box& box(size_t i) const { return *m_boxes[i]; }

private:
    std::vector<std::unique_ptr<Box>> m_boxes;
};

// Colours each vertex by how squarely it faces the camera and fades it out toward 5 units from
// the camera; colour2 near the camera, colour1 far away.
class BoxLighter : public P_LightingObject {
public:
    ~BoxLighter() override;
    void execute(int first, int end, P_BasePipeline& pipeline) override;

    // The colour of a vertex at that position with that normal, seen from the camera position
    // (object space); direction is the camera position normalised.
    G_FColor colourAt(const M_Vector3Template<float>& position, const M_Vector3Template<float>& normal,
                      const M_Vector3Template<float>& cameraPosition, const M_Vector3Template<float>& direction) const;

    G_FColor colour1{255.0f, 0.0f, 0.0f, 255.0f};
    G_FColor colour2{0.0f, 255.0f, 0.0f, 255.0f};
};

BoxLighter& boxLighter();
