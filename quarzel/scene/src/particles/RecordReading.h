#pragma once
// Reading one record of a particle file: its id and version first, then its fields; refusals
// with the messages of its family (particle records or curves).

#include "scene/particles/PS_Exception.h"
#include "scene/particles/T_Graph.h"

#include <yr_core/R_Exception.h>
#include <yr_core/R_MemoryFile.h>

#include <cstdarg>
#include <cstdio>
#include <string>

struct RecordKind {
    enum Family { PARTICLE, GRAPH };
    const char* name;
    int id;
    int version;
    Family family;

    const char* prefix() const { return family == GRAPH ? "T_Graph" : "PS_ParticleSystem"; }
};


[[noreturn]] inline void throwStructure(const RecordKind& kind, const std::string& message)
{
    if (kind.family == RecordKind::GRAPH) {
        T_GraphFileFormatException e;
        e.setError("%s", message.c_str());
        R_throw(e);
    }
    PS_FileFormatException e;
    e.setError("%s", message.c_str());
    R_throw(e);
}

// Fields that cannot be what the record needs: "<prefix>: Invalid File Structure in <record>
// \nin <file> at byte <offset>: <reason>".
[[noreturn]] inline __attribute__((format(printf, 3, 4))) void refuse(const R_MemoryFile& file,
                                                                       const RecordKind& kind,
                                                                       const char* reason, ...)
{
    char text[128];
    va_list arguments;
    va_start(arguments, reason);
    std::vsnprintf(text, sizeof text, reason, arguments);
    va_end(arguments);
    char message[512];
    std::snprintf(message, sizeof message, "%s: Invalid File Structure in %s\nin %s at byte %zu: %s", kind.prefix(),
                  kind.name, file.getFilename(), file.getPosition(), text);
    throwStructure(kind, message);
}

// Id and version, compared before anything else is read, then the fields; data ending early is
// refused as a structure fault of this record.
template <class Body>
void readRecord(R_MemoryFile& file, const RecordKind& kind, Body body)
{
    try {
        int id = 0, version = 0;
        file >> id;
        if (id != kind.id) {
            char message[512];
            std::snprintf(message, sizeof message, "%s: Invalid File Structure in %s\nin %s", kind.prefix(), kind.name,
                          file.getFilename());
            throwStructure(kind, message);
        }
        file >> version;
        if (version != kind.version) {
            char message[512];
            std::snprintf(message, sizeof message, "%s: Invalid File Version in %s\nCurrent: %8x  Expected: %8x\nin %s",
                          kind.prefix(), kind.name, static_cast<unsigned>(version),
                          static_cast<unsigned>(kind.version), file.getFilename());
            if (kind.family == RecordKind::GRAPH) {
                T_GraphFileVersionException e;
                e.setError("%s", message);
                R_throw(e);
            }
            PS_FileVersionException e;
            e.setError("%s", message);
            R_throw(e);
        }
        body();
    } catch (R_FileException*) {
        refuse(file, kind, "the data ends early");
    }
}
