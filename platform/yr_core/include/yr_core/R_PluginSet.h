#pragma once
// A set of plug-ins of one kind (the math plug-ins of the runtime, the rendering and geometry
// plug-ins of the engine), loaded with dlopen from one folder.
//
// A plug-in exports two C functions, named by its kind: attach builds (and registers) what the
// plug-in provides and answers non-zero, or answers 0 when it refuses, having left nothing
// behind; detach takes down what attach built. Nothing but the attach result crosses the C
// boundary, and a plug-in never builds anything from a static initialiser: an exception there
// would end the process inside dlopen. Beside them it exports the interface version it was
// built with (yr_core/R_PluginAbi.h); a plug-in without it, or of another version, is refused
// before attach.

#include <mutex>
#include <string>
#include <vector>

class R_PluginSet {
public:
    struct Kind {
        const char* label;         // names the kind in log lines, e.g. "Math plug-in"
        const char* filePrefix;    // plug-in files are <prefix>*.so
        const char* folderName;    // the folder of that name beside the program ...
        const char* pathVariable;  // ... or, when it does not exist, this environment variable
        const char* attachSymbol;
        const char* detachSymbol;
    };

    explicit R_PluginSet(const Kind& kind) : m_kind(kind) {}
    // Unloads what is still loaded.
    ~R_PluginSet();
    R_PluginSet(const R_PluginSet&) = delete;
    R_PluginSet& operator=(const R_PluginSet&) = delete;

    // The kind's folder beside the program, or its environment variable when that folder does
    // not exist (empty when neither is there).
    std::string defaultFolder() const;

    // Loading and unloading may come from several threads: each plug-in is loaded or unloaded
    // under the set's lock.

    // Loads every plug-in file of the folder in name order; returns how many are attached.
    int loadFolder(const std::string& folder);

    // One plug-in: true when it is attached (now, or already by this set). A file that is no
    // plug-in, a plug-in of another interface version, or one that refuses, is logged, closed
    // again and answered false.
    bool load(const std::string& path);

    // Detaches and closes every plug-in, the last loaded first.
    void unloadAll();

    int getLoadedCount() const;

private:
    struct Plugin {
        void* handle;
        void (*detach)();
    };

    bool isPluginFile(const std::string& fileName) const;

    Kind m_kind;
    mutable std::mutex m_lock;
    std::vector<Plugin> m_plugins;  // oldest first; guarded by m_lock
};
