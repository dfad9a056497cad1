/*
 * Deforms a skin mesh so that it follows the bones of an animated skeleton. Loading reads both
 * parts from one script, and bindSkin turns each skin vertex record into an offset in the space of
 * its bone at frame 0. After that, executeAlways hides the skin and, if a bone is in view, calls
 * deform, which turns the offsets back into positions through the current bone matrices. The two
 * steps meet in the skin data, so deform needs the bones and offsets that bindSkin stored.
 */
#include "scene/keyframe/KF_VertexAnimation.h"

#include "scene/keyframe/KF_Exception.h"

#include <qe_core/P_Camera.h>
#include <qe_core/P_Mesh.h>
#include <qe_core/P_Scene.h>
#include <yr_core/R_Memory.h>
#include <yr_core/R_Script.h>

#include <cstring>

namespace KF {

namespace {

using Matrix4x3 = M_Matrix4x3Template<float>;

void toIdentity(P_BaseObject& object)
{
    object.accessLocalMatrix() = Matrix4x3::identity();
    object.invalidateMatrices();
}

Matrix3 rotationOf(const Matrix4x3& m)
{
    return Matrix3(m.row[0], m.row[1], m.row[2]);
}

} // namespace

KF_VertexAnimation::KF_VertexAnimation(const char* kfFile, const char* skeletonBlock, const char* skinBlock)
{
    R_Script script(kfFile);
    loadParts(script, skeletonBlock, skinBlock);
}

KF_VertexAnimation::~KF_VertexAnimation()
{
    if (m_reference)
        m_reference->remove();
    if (m_skin)
        m_skin->remove();
}

const char* KF_VertexAnimation::getObjectType() const
{
    return "KF_VertexAnimation";
}

P_Mesh* KF_VertexAnimation::skinMesh() const
{
    return meshSetItem(*m_skin->getMeshSet(), 0);
}

void KF_VertexAnimation::loadParts(R_Script& script, const char* skeletonBlock, const char* skinBlock)
{
    // Both parts load into locals first, so a throw while reading either block leaves the members
    // as they were.
    auto reference = std::make_unique<KF_ObjectAnimation>();
    auto skin = std::make_unique<KF_ObjectAnimation>();
    skin->loadFromScript(script, skinBlock);
    reference->loadFromScript(script, skeletonBlock);
    m_reference = std::move(reference);
    m_skin = std::move(skin);
    setName("KF_VertexAnimation reference object");
    setFlags(getFlags() & ~0x2u);
    // The skeleton is never drawn.
    m_reference->setDrawn(false);
    for (P_Mesh* bone : m_reference->getMeshSet()->meshes) {
        bone->setDrawn(false);
        bone->calculateNormals();
    }
    // Binding comes before the parts are attached here, because it places them in a temporary
    // scene. If it refuses the data, neither part is kept and the exception goes on to the caller.
    try {
        bindSkin(script.staticNesting());
    } catch (...) {
        m_reference.reset();
        m_skin.reset();
        throw;
    }
    m_skin->addTo(this);
    m_reference->addTo(this);
}

void KF_VertexAnimation::bindSkin(const char* nesting)
{
    if (m_reference->getSkinData())
        throwInvalidGeometry(R_STR("Skeleton can't have skin data defined(%s)", nesting));
    stSkinData* skin = m_skin->getSkinData();
    if (!skin)
        throwInvalidGeometry(R_STR("Skin must have skin data defined(%s)", nesting));
    const stSkinFile& file = *skin->file;
    const stMeshSet& skinSet = *m_skin->getMeshSet();
    const stMeshSet& bones = *m_reference->getMeshSet();
    // Names are compared by position and with case: entry i of the file must be mesh i of the set.
    // Meshes beyond the file's list pass.
    for (size_t i = 0; i < file.skinNames.size(); ++i) {
        const P_Mesh* mesh = meshSetItem(skinSet, static_cast<int>(i));
        if (!mesh || !*mesh->getName() || std::strcmp(mesh->getName(), file.skinNames[i].data()) != 0)
            throwInvalidGeometry(R_STR("Skin mesh objects names and .SKD object names don't match(%s)", nesting));
    }
    for (size_t j = 0; j < file.boneNames.size(); ++j) {
        const P_Mesh* mesh = meshSetItem(bones, static_cast<int>(j));
        if (!mesh || std::strcmp(mesh->getName(), file.boneNames[j].data()) != 0)
            throwInvalidGeometry(R_STR("Skeleton mesh objects names and .SKD object names don't match(%s)", nesting));
    }
    // The bone tables hold 32 bones, and the records may name only vertices the skin has.
    if (bones.objectCount() > SKIN_MAX_BONES)
        throwInvalidGeometry(R_STR("Skeleton has more than 32 bones(%s)", nesting));
    if (skinSet.objectCount() == 0)
        throwInvalidGeometry(R_STR("Skin must have a mesh(%s)", nesting));
    // Only mesh 0 is bound and deformed, so its vertex count is the limit for the records.
    const size_t skinVertices = skinSet.records[0]->vertices.size();
    for (const auto* group : {&file.oneBone, &file.initWeight, &file.additionalWeight})
        for (const stSkinVertex& v : *group)
            if (static_cast<size_t>(v.vertex) >= skinVertices || v.bone >= bones.objectCount())
                throwInvalidGeometry(R_STR("Skin vertex records name vertices or bones the files lack(%s)", nesting));

    // The bind pose is frame 0 with both parts at identity in a scene of their own, which puts
    // bone and skin world coordinates in one space. Leave is declared after the scene and so
    // destroyed before it, taking the parts out even when something throws.
    P_Scene scene;
    struct Leave {
        KF_ObjectAnimation& a;
        KF_ObjectAnimation& b;
        ~Leave()
        {
            a.remove();
            b.remove();
        }
    } leave{*m_reference, *m_skin};
    for (KF_ObjectAnimation* part : {m_reference.get(), m_skin.get()}) {
        part->addTo(&scene);
        toIdentity(*part);
        part->setFrame(0, 0);
    }
    skin->resetBones();
    for (int k = 0; k < bones.objectCount(); ++k) {
        P_Mesh& bone = *bones.meshes[static_cast<size_t>(k)];
        const Matrix4x3& m = bone.getObjectToWorldMatrix();
        skin->bones[k] = &bone;
        skin->bindPositions[k] = m.translation;
        skin->inverseBindRotations[k] = rotationOf(m);
        skin->inverseBindRotations[k].invert();
        skin->boneMatrices[k] = m;
    }
    P_Mesh& mesh = *skinMesh();
    const std::vector<int>& local = mesh.getSourceData()->getLocalVertexMap();
    for (auto* group : {&skin->file->oneBone, &skin->file->initWeight, &skin->file->additionalWeight})
        for (stSkinVertex& v : *group) {
            Vector3 p = mesh.getWorldCoordinate(local[static_cast<size_t>(v.vertex)]);
            if (file.hasOffsets)
                p = p + file.offsets[static_cast<size_t>(v.vertex)];
            // The vertex as seen from its bone: an unrotated bone at (0,5,0) and a vertex at
            // (1,5,0) give (1,0,0). The result replaces the offset in the record, where deform
            // reads it.
            v.offset = transformPoint(p - skin->bindPositions[v.bone], skin->inverseBindRotations[v.bone]);
        }
    // The mesh's own frame 0 transform is already part of the offsets; left on the mesh it would
    // count twice.
    toIdentity(mesh);
}

int KF_VertexAnimation::executeAlways()
{
    P_Mesh* mesh = skinMesh();
    mesh->setDrawn(false);
    P_Camera* camera = P_BaseObject::getCamera();
    if (!camera)
        return 0;
    // One bone in view is enough, and deform runs at most once per call. Otherwise the skin stays
    // hidden and keeps its last shape.
    for (P_Mesh* bone : m_reference->getMeshSet()->meshes)
        if (bone->isInsideViewVolume(*camera)) {
            deform();
            mesh->setDrawn(true);
            break;
        }
    return 0;
}

void KF_VertexAnimation::deform()
{
    P_Mesh& mesh = *skinMesh();
    toIdentity(mesh);
    stSkinData& skin = *m_skin->getSkinData();
    const Matrix4x3& w = getObjectToWorldMatrix();
    Matrix3 inverse = rotationOf(w);
    inverse.invert();
    // Bone matrices are brought into this object's space, because the skin hangs below it and gets
    // its world matrix again. Without rotation, an object at x = 10 and a bone at x = 12 give -10
    // here and the bone lands at x = 2.
    const Vector3 inverseTranslation = transformPoint(w.translation, inverse) * -1.0f;
    const int bones = static_cast<int>(skin.file->boneNames.size());
    for (int k = 0; k < bones; ++k) {
        const Matrix4x3& b = skin.bones[k]->getObjectToWorldMatrix();
        Matrix4x3& current = skin.boneMatrices[k];
        for (int r = 0; r < 3; ++r)
            current.row[r] = transformPoint(b.row[r], inverse);
        current.translation = transformPoint(b.translation, inverse) + inverseTranslation;
    }
    P_SourceData& source = *mesh.getSourceData();
    P_VertexBuffer& vb = source.getVertexBuffer();
    const std::vector<int>& local = source.getLocalVertexMap();
    const auto write = [&](const stSkinVertex& v, float weight, bool add) {
        const Vector3 p = transformPoint(v.offset, skin.boneMatrices[v.bone]) * weight;
        const int start = local[static_cast<size_t>(v.vertex)];
        // Vertices at one place form a ring through m_pPositionLink. All of them move together, or
        // the surface would tear where vertices were duplicated.
        int i = start;
        do {
            Vector3& position = vb.getVertexStructure(i).position;
            position = add ? position + p : p;
            i = vb.m_pPositionLink[static_cast<size_t>(i)];
        } while (i != start);
    };
    // The first two lists overwrite the last frame's positions, and only then may the third add to
    // them. Weights 0.75 and 0.25 end as 0.75 of one bone's position plus 0.25 of the other's.
    for (const stSkinVertex& v : skin.file->oneBone)
        write(v, 1.0f, false);
    for (const stSkinVertex& v : skin.file->initWeight)
        write(v, v.weight, false);
    for (const stSkinVertex& v : skin.file->additionalWeight)
        write(v, v.weight, true);
    source.setFlags(source.getFlags() & ~P_SourceData::FLAGS_DERIVED);
}

} // namespace KF
