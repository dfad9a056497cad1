#pragma once
// The version of the interfaces plug-ins are built against: one value for every class, record
// and entry point a plug-in sees, whatever its kind (the runtime's, the graphics library's and the
// engine's headers). Raise it whenever any of them changes layout (a member, a virtual function,
// a base class, an entry point's signature): the loader then refuses plug-ins built before the
// change instead of running them against a layout they do not know.
//
// Every plug-in exports the value it was built with, beside its attach and detach functions:
//
//   extern "C" const unsigned yrPluginAbiVersion = R_PluginAbiVersion;

inline constexpr unsigned R_PluginAbiVersion = 19;

inline constexpr const char* R_PluginAbiVersionSymbol = "yrPluginAbiVersion";
extern "C" const unsigned yrPluginAbiVersion;
