#include "yr_core/R_CPUDriverLoader.h"

#include "yr_core/R_PluginSet.h"

namespace {
// Never destroyed: plug-ins nobody unloaded stay loaded until the process ends, so no driver
// goes away under a static destructor that still uses it.
R_PluginSet& mathPlugins()
{
    static R_PluginSet* set = new R_PluginSet({"Math plug-in", "yr_math_", "yrdriver", "YRDRIVERPATH",
                                               R_CPUDriverAttachSymbol, R_CPUDriverDetachSymbol});
    return *set;
}
}

std::string R_CPUDriverLoader::defaultFolder()
{
    return mathPlugins().defaultFolder();
}

int R_CPUDriverLoader::loadFolder(const std::string& folder)
{
    return mathPlugins().loadFolder(folder);
}

bool R_CPUDriverLoader::load(const std::string& path)
{
    return mathPlugins().load(path);
}

void R_CPUDriverLoader::unloadAll()
{
    mathPlugins().unloadAll();
}

int R_CPUDriverLoader::getLoadedCount()
{
    return mathPlugins().getLoadedCount();
}

M_MathInit::M_MathInit()
{
    R_CPUDriverLoader::loadAll();
}

M_MathInit::~M_MathInit()
{
    R_CPUDriverLoader::unloadAll();
}
