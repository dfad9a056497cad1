/*
 * Deletes the two pipelines the container owns; their headers supply the complete types.
 */
#include "qe_core/P_PipelineContainer.h"

#include "qe_core/P_MultiPassPipeline.h"
#include "qe_core/P_SinglePassPipeline.h"

P_PipelineContainer::~P_PipelineContainer()
{
    delete m_single;
    delete m_multi;
}
