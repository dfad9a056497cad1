/*
 * Loads shared libraries of one plug-in kind, whose names, symbols and folders come from m_kind,
 * and keeps them until unloadAll or the destructor. loadFolder picks and sorts the candidates, and
 * load opens each, checks its entry points and interface version, and then attaches it. A library
 * enters m_plugins only after its attach succeeded, so whatever is listed there is owed one detach
 * and one dlclose. m_lock guards that list.
 */
#include "yr_core/R_PluginSet.h"

#include "yr_core/R_PluginAbi.h"
#include "yr_core/R_System.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

R_PluginSet::~R_PluginSet()
{
    unloadAll();
}

std::string R_PluginSet::defaultFolder() const
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    // A plug-in folder beside the program wins over the environment variable; with neither, the
    // result is empty.
    if (!error) {
        const fs::path beside = program.parent_path() / m_kind.folderName;
        if (fs::is_directory(beside, error))
            return beside.string();
    }
    const char* variable = std::getenv(m_kind.pathVariable);
    return variable ? variable : "";
}

bool R_PluginSet::isPluginFile(const std::string& name) const
{
    const size_t prefix = std::strlen(m_kind.filePrefix);
    // At least one character must stand between prefix and ending: for a three-letter prefix, a
    // six-letter name such as "abc.so" is refused and "abcd.so" passes.
    return name.size() > prefix + 3 && name.compare(0, prefix, m_kind.filePrefix) == 0 &&
           name.compare(name.size() - 3, 3, ".so") == 0;
}

int R_PluginSet::loadFolder(const std::string& folder)
{
    std::vector<fs::path> candidates;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (isPluginFile(it->path().filename().string()) && it->is_regular_file(error))
            candidates.push_back(it->path());
    if (error)
        Sys->verbose("%s folder \"%s\" not readable: %s\n", m_kind.label, folder.c_str(), error.message().c_str());
    // Directory order is arbitrary; sorting makes the load order, and with it the unload order,
    // the same on each run. Files gathered before a read error are still loaded.
    std::sort(candidates.begin(), candidates.end());
    int attached = 0;
    for (const fs::path& path : candidates)
        attached += load(path.string()) ? 1 : 0;
    return attached;
}

bool R_PluginSet::load(const std::string& path)
{
    // The lock is held through attach too, and std::mutex is not recursive, so a plug-in's attach
    // must not call back into this set.
    const std::lock_guard<std::mutex> guard(m_lock);
    // RTLD_NOW makes unresolved functions fail here instead of at their first call, and RTLD_LOCAL
    // keeps one plug-in's symbols from satisfying another's.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        Sys->verbose("%s %s not loaded: %s\n", m_kind.label, path.c_str(), dlerror());
        return false;
    }
    // Opening a loaded plug-in again only raised its reference count: attaching once more
    // would replace what it registered under its users.
    for (const Plugin& plugin : m_plugins) {
        if (plugin.handle == handle) {
            dlclose(handle);
            // Counts as success, so loadFolder includes an already loaded plug-in in its result.
            return true;
        }
    }
    auto attach = reinterpret_cast<int (*)()>(dlsym(handle, m_kind.attachSymbol));
    auto detach = reinterpret_cast<void (*)()>(dlsym(handle, m_kind.detachSymbol));
    if (!attach || !detach) {
        Sys->verbose("%s %s not loaded: no %s/%s entry\n", m_kind.label, path.c_str(), m_kind.attachSymbol,
                     m_kind.detachSymbol);
        dlclose(handle);
        return false;
    }
    // A plug-in built against other interfaces would run into layouts it does not know, from
    // attach on: only its version number is read before it is closed again.
    auto version = static_cast<const unsigned*>(dlsym(handle, R_PluginAbiVersionSymbol));
    if (!version || *version != R_PluginAbiVersion) {
        const std::string built = version ? std::to_string(*version) : std::string("none");
        Sys->verbose("%s %s not loaded: built for plug-in interface version %s, this program has version %u\n",
                     m_kind.label, path.c_str(), built.c_str(), R_PluginAbiVersion);
        dlclose(handle);
        return false;
    }
    if (!attach()) {
        Sys->verbose("%s %s refused to load\n", m_kind.label, path.c_str());
        dlclose(handle);
        return false;
    }
    m_plugins.push_back({handle, detach});
    return true;
}

void R_PluginSet::unloadAll()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // The last one attached goes first, so a plug-in may rely on earlier ones until its own detach
    // is done. Detach has to run before dlclose, which can unmap its code.
    while (!m_plugins.empty()) {
        const Plugin plugin = m_plugins.back();
        m_plugins.pop_back();
        plugin.detach();
        dlclose(plugin.handle);
    }
}

int R_PluginSet::getLoadedCount() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_plugins.size());
}
