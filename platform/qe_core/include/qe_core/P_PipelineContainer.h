#pragma once
// The two pipelines a geometry driver makes (createPipelineContainer); the single-pass one may
// be none. The container owns both and deletes them with itself.

class P_MultiPassPipeline;
class P_SinglePassPipeline;

class P_PipelineContainer {
public:
    P_PipelineContainer(P_SinglePassPipeline* single, P_MultiPassPipeline* multi)
        : m_single(single), m_multi(multi)
    {
    }
    P_PipelineContainer(const P_PipelineContainer&) = delete;
    P_PipelineContainer& operator=(const P_PipelineContainer&) = delete;
    ~P_PipelineContainer();

    P_SinglePassPipeline* getSinglePassPipeline() const { return m_single; }
    P_MultiPassPipeline* getMultiPassPipeline() const { return m_multi; }

private:
    P_SinglePassPipeline* m_single;
    P_MultiPassPipeline* m_multi;
};
