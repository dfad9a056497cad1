#include "qe_core/P_CPUDriver.h"

#include "qe_core/P_Material.h"
#include "qe_core/P_PipelineContainer.h"

#include <algorithm>

P_CPUDriver* P_CPUDriver::m_activeDriver = nullptr;
bool P_CPUDriver::forceMultiPass = false;

R_DLList<P_CPUDriver*>& P_CPUDriver::registry()
{
    // Never destroyed: a driver may outlive the static objects of this library.
    static auto* drivers = new R_DLList<P_CPUDriver*>;
    return *drivers;
}

P_CPUDriver::~P_CPUDriver()
{
    deinitialize();
    if (m_activeDriver == this)
        m_activeDriver = nullptr;
    if (m_entry)
        registry().remove(m_entry);
}

void P_CPUDriver::linkCPUDriver(const char* name, R_CPUDriver::CPUID id)
{
    m_name = name ? name : "";
    m_id = id;
    if (!m_entry)
        m_entry = registry().append(this);
}

void P_CPUDriver::initialize()
{
    if (m_initialized)
        return;
    m_objectToViewMatrix = M_Matrix4x3Template<float>::identity();
    m_cameraInObjectSpace = M_Matrix4x3Template<float>::identity();
    m_centerPoint = M_Vector2Template<float>(0.0f, 0.0f);
    m_zg = 1.0f;
    m_zh = 0.0f;
    m_initialized = true;
}

void P_CPUDriver::deinitialize()
{
    if (!m_initialized)
        return;
    m_viewPlaneNormal.setSize(0);
    m_viewPlaneD.setSize(0);
    m_objectPlaneNormal.setSize(0);
    m_objectPlaneD.setSize(0);
    m_initialized = false;
}

bool P_CPUDriver::usesSinglePass(const P_PipelineContainer& container, int vertices) const
{
    return !forceMultiPass && container.getSinglePassPipeline() && vertices <= getSinglePassVertexLimit();
}

G_Color P_CPUDriver::evaluateConstantVariable(P_Material* material, const P_MaterialInfo::Variable& variable)
{
    float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float source[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t t = 0; t < variable.count && t < P_MaterialInfo::MAX_TERMS; ++t) {
        const uint32_t term = variable.terms[t];
        const uint32_t code = term & 0x7C;
        if (code >= P_MaterialInfo::SRC_CONSTANT0 && code < P_MaterialInfo::SRC_FOG_COLOR) {
            const int k = static_cast<int>((code - P_MaterialInfo::SRC_CONSTANT0) / 4);
            G_Color c;
            if (material && k < material->getSolidLayerCount())
                c = material->getSolid(k);
            source[0] = c.r, source[1] = c.g, source[2] = c.b, source[3] = c.a;
        } else if (code == P_MaterialInfo::SRC_FOG_COLOR || code == P_MaterialInfo::SRC_INV_FOG_COLOR) {
            const G_FColor f = material ? material->getFogColor() : G_FColor();
            const bool inverted = code == P_MaterialInfo::SRC_INV_FOG_COLOR;
            source[0] = inverted ? 255.0f - f.r : f.r;
            source[1] = inverted ? 255.0f - f.g : f.g;
            source[2] = inverted ? 255.0f - f.b : f.b;
            source[3] = 255.0f;
        } else if (code == P_MaterialInfo::SRC_WHITE) {
            std::fill(source, source + 4, 255.0f);
        } else if (code == P_MaterialInfo::SRC_BLACK ||
                   (code >= P_MaterialInfo::SRC_DIFFUSE && code <= P_MaterialInfo::SRC_INV_SPECULAR) ||
                   (code >= P_MaterialInfo::SRC_FOG && code <= P_MaterialInfo::SRC_INV_ALPHA)) {
            // Vertex sources have no value outside a vertex.
            std::fill(source, source + 4, 0.0f);
        }
        for (int c = 0; c < 4; ++c) {
            const float v = std::clamp(source[c], 0.0f, 255.0f);
            switch (term & 3) {
            case P_MaterialInfo::OP_SET:
                acc[c] = v;
                break;
            case P_MaterialInfo::OP_ADD:
                acc[c] = std::clamp(acc[c] + v, 0.0f, 255.0f);
                break;
            case P_MaterialInfo::OP_MULTIPLY:
                acc[c] = acc[c] * v * 0.003921569f;
                break;
            default:
                break;
            }
        }
    }
    auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 255)); };
    return G_Color(byte(acc[0]), byte(acc[1]), byte(acc[2]), byte(acc[3]));
}
