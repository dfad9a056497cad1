#include "yr_core/R_CPUDriverLoader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct Plugin {
    void* handle;
    void (*detach)();
};

std::mutex& pluginLock()
{
    static std::mutex lock;
    return lock;
}

// Loaded plug-ins, oldest first. Guarded by pluginLock().
std::vector<Plugin>& plugins()
{
    static std::vector<Plugin> list;
    return list;
}

bool isMathPlugin(const fs::path& path)
{
    const std::string name = path.filename().string();
    return name.size() > 11 && name.compare(0, 8, "yr_math_") == 0 && path.extension() == ".so";
}
}

std::string R_CPUDriverLoader::defaultFolder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path beside = program.parent_path() / "yrdriver";
        if (fs::is_directory(beside, error))
            return beside.string();
    }
    const char* variable = std::getenv("YRDRIVERPATH");
    return variable ? variable : "";
}

int R_CPUDriverLoader::loadFolder(const std::string& folder)
{
    std::vector<fs::path> candidates;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (isMathPlugin(it->path()) && it->is_regular_file(error))
            candidates.push_back(it->path());
    if (error)
        Sys->verbose("Math plug-in folder \"%s\" not readable: %s\n", folder.c_str(), error.message().c_str());
    std::sort(candidates.begin(), candidates.end());
    int attached = 0;
    for (const fs::path& path : candidates)
        attached += load(path.string()) ? 1 : 0;
    return attached;
}

bool R_CPUDriverLoader::load(const std::string& path)
{
    const std::lock_guard<std::mutex> guard(pluginLock());
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        Sys->verbose("Math plug-in %s not loaded: %s\n", path.c_str(), dlerror());
        return false;
    }
    // Opening a loaded plug-in again only raised its reference count: attaching once more
    // would replace the registered driver under its user.
    for (const Plugin& plugin : plugins()) {
        if (plugin.handle == handle) {
            dlclose(handle);
            return true;
        }
    }
    auto attach = reinterpret_cast<int (*)()>(dlsym(handle, R_CPUDriverAttachSymbol));
    auto detach = reinterpret_cast<void (*)()>(dlsym(handle, R_CPUDriverDetachSymbol));
    if (!attach || !detach) {
        Sys->verbose("Math plug-in %s not loaded: no %s/%s entry\n", path.c_str(), R_CPUDriverAttachSymbol,
                     R_CPUDriverDetachSymbol);
        dlclose(handle);
        return false;
    }
    if (!attach()) {
        Sys->verbose("Math plug-in %s refused to load\n", path.c_str());
        dlclose(handle);
        return false;
    }
    plugins().push_back({handle, detach});
    return true;
}

void R_CPUDriverLoader::unloadAll()
{
    const std::lock_guard<std::mutex> guard(pluginLock());
    std::vector<Plugin>& list = plugins();
    while (!list.empty()) {
        const Plugin plugin = list.back();
        list.pop_back();
        plugin.detach();
        dlclose(plugin.handle);
    }
}

int R_CPUDriverLoader::getLoadedCount()
{
    const std::lock_guard<std::mutex> guard(pluginLock());
    return static_cast<int>(plugins().size());
}
