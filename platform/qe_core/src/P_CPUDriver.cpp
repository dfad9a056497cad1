#include "qe_core/P_CPUDriver.h"

#include "qe_core/P_Material.h"
#include "qe_core/P_PipelineContainer.h"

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
    // The pipelines' code lives in the plug-in: they go while the plug-in's driver is whole.
    m_pipelines.reset();
    if (!m_initialized)
        return;
    m_viewPlaneNormal.setSize(0);
    m_viewPlaneD.setSize(0);
    m_objectPlaneNormal.setSize(0);
    m_objectPlaneD.setSize(0);
    m_initialized = false;
}

P_PipelineContainer* P_CPUDriver::getPipelineContainer()
{
    if (!m_pipelines)
        m_pipelines.reset(createPipelineContainer());
    return m_pipelines.get();
}

bool P_CPUDriver::usesSinglePass(const P_PipelineContainer& container, int vertices) const
{
    return !forceMultiPass && container.getSinglePassPipeline() && vertices <= getSinglePassVertexLimit();
}

G_Color P_CPUDriver::evaluateConstantVariable(P_Material* material, const P_MaterialInfo::Variable& variable)
{
    // Outside a vertex the vertex sources read 0; the texture factor's alpha comes from the
    // same expression.
    return P_MaterialInfo::evaluate(material, variable, variable, P_MaterialInfo::VertexColors{});
}
