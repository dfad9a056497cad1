#pragma once
// A scene script played item after item, as the demo's scripted parts play theirs: every
// top-level item is loaded at once (switching items then costs only their activation), the
// first item's textures uploaded, and a full-screen overlay given to the loader for its
// transitions.

#include "scene/ScriptLoader.h"

#include <memory>

class Glare;

class DemoScript {
public:
    DemoScript();
    ~DemoScript();
    DemoScript(const DemoScript&) = delete;
    DemoScript& operator=(const DemoScript&) = delete;

    // In the current folder; the loader reads the owner's frame time through the pointer. What
    // the loader throws passes; free() then frees what was made.
    void load(const char* scriptFile, float* frameTime);
    void free();
    // Back to the first item, activated.
    void rewind();
    // One frame of the current item, advanced by dt; true once the items have run out.
    bool play(float dt);

    ScriptLoader::demoItem* current() const { return m_current; }
    ScriptLoader& loader() const { return *m_loader; }

private:
    std::unique_ptr<Glare> m_overlay;
    std::unique_ptr<ScriptLoader> m_loader;
    size_t m_index = 0;
    ScriptLoader::demoItem* m_current = nullptr;
};
