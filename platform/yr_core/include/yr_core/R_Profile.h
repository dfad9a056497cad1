#pragma once
// Named profiling scopes. A scope times from its construction to its destruction on the
// R_Timer clock and records the duration under its name; frames bracket groups of scopes.
// For the user-interface thread only.

#include <cstdint>
#include <string>

struct R_PINFO {
    std::string name;
    double last = 0;     // seconds of the most recently closed scope
    double total = 0;    // seconds of every closed scope since the entry was made
    unsigned count = 0;  // closed scopes since the entry was made
};

class R_Profile {
public:
    // The name is kept by address (nothing is allocated while timing) and must outlive the scope.
    explicit R_Profile(const char* name);
    ~R_Profile();
    R_Profile(const R_Profile&) = delete;
    R_Profile& operator=(const R_Profile&) = delete;

    static void startFrame();
    static void endFrame();  // ignored when no frame was started
    static unsigned getFrameCount();
    static double getLastFrameDuration();  // seconds

    // The entry of that name, or none until a scope of that name has closed. Valid until the
    // entry is cleared.
    static const R_PINFO* request(const char* name);
    static void clearEntry(const char* name);
    static void reset();  // every entry and the frame figures

    // Writes every entry and the frame figures to the log.
    static void dump();

private:
    const char* m_name;
    int64_t m_start;
};
