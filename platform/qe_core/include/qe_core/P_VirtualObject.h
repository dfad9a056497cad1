#pragma once
// A scene object the engine processes each frame: optional source data (the geometry of
// meshes), bounding volumes in object space, the per-frame hooks and the object-type text.
//
// Each rendered frame the engine calls executeAlways once for every object of the scene, drawn
// or not, before anything is drawn; executeVisible for the drawn objects inside the view volume.

#include "qe_core/P_BaseObject.h"
#include "qe_core/P_Iterators.h"
#include "qe_core/P_SourceData.h"

#include <cstdint>
#include <memory>

class P_BasePipeline;
class P_Camera;
class P_ExecuteBuffer;
class P_MultiPassPipeline;

class P_VirtualObject : public P_BaseObject {
public:
    // Bounding-data flags.
    enum BoundingFlags : uint32_t {
        BOUNDS_RECALCULATE = 0x1,  // the volumes follow the geometry (recomputed when stale)
        BOUNDS_CURRENT = 0x8,      // radius, centre and box are up to date
    };

    P_VirtualObject();
    P_VirtualObject* asVirtualObject() override { return this; }
    // Copies the transform, flags, bounding volumes, hooks' settings and, deeply, the source
    // data; the copy is in no container.
    P_VirtualObject(const P_VirtualObject& other);
    ~P_VirtualObject() override;

    // Radius of the bounding sphere in object space (unscaled).
    virtual float getBoundingRadius();
    // Tests the bounding sphere, in the world, against the camera's clipping planes. Sets the
    // clip word to the planes the sphere crosses (0: no clipping needed).
    virtual bool isInsideViewVolume(P_Camera& camera);
    virtual void setCollisionGroup(uint32_t group) { m_collisionGroup = group; }
    virtual void setCollisionMask(uint32_t mask) { m_collisionMask = mask; }
    virtual const char* getObjectType() const;
    // Once per rendered frame; returns whether the object did anything.
    virtual int executeAlways();
    // Once per rendered frame when the object is drawn and inside the view volume.
    virtual int executeVisible();
    virtual void calculateNormals();
    virtual const M_Vector3Template<float>& getBoundingBoxMin();
    virtual const M_Vector3Template<float>& getBoundingBoxMax();
    // A new object of the same class; the caller owns it.
    virtual P_VirtualObject* duplicate() const;
    virtual void setLayer(int layer) { m_layer = layer; }
    // Logs the object type, name, position and bounding sphere.
    void dump() const override;
    virtual int getLayer() const { return m_layer; }
    // Objects that make their geometry while they are drawn (particle systems) drive the active
    // geometry driver's multi-pass pipeline themselves: a scene render calls geometryPipeline,
    // in place of drawing source data, for such an object when it is drawn and in view. The
    // buffer's setCameraConstants gives it the render's view for its coordinates.
    virtual bool hasGeometryPipeline() const { return false; }
    virtual void geometryPipeline(P_ExecuteBuffer& buffer);

    uint32_t getCollisionGroup() const { return m_collisionGroup; }
    uint32_t getCollisionMask() const { return m_collisionMask; }
    uint32_t getClipWord() const { return m_clipWord; }
    uint32_t getBoundingFlags() const { return m_boundingFlags; }
    void setBoundingFlags(uint32_t flags) { m_boundingFlags = flags; }

    P_SourceData* getSourceData() const { return m_sourceData.get(); }
    // Invalid iterators for an object without source data.
    P_VertexIterator getFirstVertex() const;
    P_PolygonIterator getFirstPolygon() const;
    // The vertex of entry i of the local vertex map.
    P_VertexIterator getMappedVertex(int i) const;
    // A vertex's position in the world.
    M_Vector3Template<float> getWorldCoordinate(int vertex);

    // Box and sphere (centred in the box) around the vertices in object space; an object
    // without vertices gets an empty volume at the origin.
    void calculateBoundingVolumes();
    const M_Vector3Template<float>& getBoundingCentre();
    // Polygons of one material next to each other in the drawing chain.
    void sortByMaterial();

    // How the lights reach the object's vertices: the light flags of P_BasePipeline
    // (LIGHT_DIFFUSE, LIGHT_SPECULAR, LIGHT_NORMALS), handed to the lights as they are. Diffuse
    // light on the vertex normals by default.
    void setMaterialLightingFlags(uint32_t flags) { m_materialLightingFlags = flags; }
    uint32_t getMaterialLightingFlags() const { return m_materialLightingFlags; }
    // Per-vertex effects of a single-pass pipeline: while enabled, the pipeline calls
    // singlePassEffects for each of the object's vertices after lighting and before the view
    // transformation; the effect reads and writes the vertices from the pipeline's
    // getFirstIndex() to getCurrentIndex() - 1 through its accessors. Off by default; the
    // base effect changes nothing.
    void enableSinglePassEffects(bool on) { m_singlePassEffects = on; }
    bool areSinglePassEffectsEnabled() const { return m_singlePassEffects; }
    virtual void singlePassEffects(P_BasePipeline& pipeline);
    // The per-vertex effects over a multi-pass batch, when enabled (as singlePassEffects).
    void effects(P_BasePipeline& pipeline);
    // Clips the batch's polygons of P_PolygonBuffer2 whose clip code is not 0 at the view planes
    // of the active geometry driver (after the pipeline's rotation): a polygon beyond a plane
    // gets 0 corners, one across planes the corners of its clipped outline, made by the
    // pipeline at the end of the batch. `mode` 1 clips every crossed plane.
    void clipper(P_MultiPassPipeline& pipeline, int mode);
    // Frees the source data (the object keeps none).
    void deletePrimitives() { m_sourceData.reset(); }

protected:
    // Gives the object source data (meshes do at construction).
    void createSourceData();
    // For objects that keep their volumes themselves (BOUNDS_RECALCULATE clear).
    void setBoundingRadius(float radius) { m_boundingRadius = radius; }
    void setClipWord(uint32_t clipWord) { m_clipWord = clipWord; }

private:
    void ensureBounds();

    std::unique_ptr<P_SourceData> m_sourceData;
    uint32_t m_boundingFlags = BOUNDS_RECALCULATE;
    float m_boundingRadius = 0.0f;
    M_Vector3Template<float> m_boundingCentre;
    M_Vector3Template<float> m_boxMin;
    M_Vector3Template<float> m_boxMax;
    uint32_t m_clipWord = 0;
    uint32_t m_collisionGroup = 0;
    uint32_t m_collisionMask = 0;
    int m_layer = 0;
    uint32_t m_materialLightingFlags = 0x1 | 0x4;  // LIGHT_DIFFUSE | LIGHT_NORMALS
    bool m_singlePassEffects = false;
};
