#pragma once
// The geometry plug-ins with the pipelines each offers, for tests run through every pair: the
// scalar and SSE plug-ins both pipelines, the 3DNow! plug-in the multi-pass one only.

#include "GeometryHarness.h"

#include <gtest/gtest.h>

#include <string>

enum class Pipeline { Multi, Single };

struct PluginPipeline {
    GeometryPlugin plugin;
    Pipeline pipeline;
};

inline auto everyPluginPipeline()
{
    return ::testing::Values(PluginPipeline{GeometryPlugin::Scalar, Pipeline::Multi},
                             PluginPipeline{GeometryPlugin::Scalar, Pipeline::Single},
                             PluginPipeline{GeometryPlugin::SSE, Pipeline::Multi},
                             PluginPipeline{GeometryPlugin::SSE, Pipeline::Single},
                             PluginPipeline{GeometryPlugin::K63D, Pipeline::Multi});
}

// "ScalarMultiPass", "SSESinglePass", ... as the instances' names.
inline std::string pluginPipelineName(const ::testing::TestParamInfo<PluginPipeline>& info)
{
    return std::string(nameOf(info.param.plugin)) + (info.param.pipeline == Pipeline::Multi ? "MultiPass" : "SinglePass");
}
