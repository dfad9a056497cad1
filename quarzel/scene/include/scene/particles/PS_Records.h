#pragma once
// The records of a particle file, as read: one PS_Configuration holding a PS_System, which holds
// the emissions, each a kind of particle (PS_Particle) with the emitter that emits it
// (PS_ParticleEmitter). Once read they are the description the particle runtime consults every
// frame.
//
// Byte forms are the memory file's (R_MemoryFile.h). Every record starts with its id and
// version. Fields marked "kept" are read and kept but consulted by nothing.
//
// Textures of particle kinds come from a program-wide cache keyed by the pair (picture name,
// alpha picture name): kinds and frames naming the same pictures share one map and material.

#include "scene/particles/T_Graph.h"

#include <yr_core/M_Vector.h>

#include <memory>
#include <string>
#include <vector>

class P_Map;
class P_Material;
class R_MemoryFile;

// Motion parameters of a kind of particle.
class PS_Element {
public:
    static constexpr int RECORD_ID = 0x20, RECORD_VERSION = 3;
    enum SpeedMode { SPEED_NONE = 0, SPEED_LINEAR = 1, SPEED_QUADRATIC = 2 };  // others: the time step
    enum SizeMode { SIZE_LINEAR = 1, SIZE_QUADRATIC = 2 };                      // others: none

    virtual ~PS_Element();

    float weight = 0.0f;  // factor on gravity
    int speedMode = 0;
    int sizeMode = 0;
    float drag = 0.0f;
};

// One texture of the cache: its map and the material drawing it, counted per reference. Entries
// whose pictures are the same bytes share one map, decoded once.
struct PS_TextureEntry {
    std::shared_ptr<P_Map> map;
    std::unique_ptr<P_Material> material;
    int count = 0;
    std::string pictureKey;  // the picture bytes the map was decoded from
};

class PS_Particle : public PS_Element {
public:
    static constexpr int RECORD_ID = 0x30, RECORD_VERSION = 3;
    enum AnimationMode { ANIMATE_BY_TIME = 0, ANIMATE_BY_LIFE = 1 };  // others: frame 0
    // 0: colour and alpha pictures, texture alpha; 1: additive; 2: multiplying.
    enum TextureMode { TEXTURE_ALPHA = 0, TEXTURE_ADD = 1, TEXTURE_MULTIPLY = 2 };

    struct Animation {
        int frameCount = 0;
        std::vector<PS_TextureEntry*> textures;  // frameCount x texturesPerFrame, frame after frame
    };

    PS_Particle();
    ~PS_Particle() override;
    PS_Particle(const PS_Particle&) = delete;
    PS_Particle& operator=(const PS_Particle&) = delete;

    // The material of a frame: the first texture of the frame.
    P_Material* getFrameMaterial(int animation, int frame) const
    {
        const PS_TextureEntry* entry = animations[static_cast<size_t>(animation)]
                                           .textures[static_cast<size_t>(frame) * static_cast<size_t>(texturesPerFrame)];
        return entry ? entry->material.get() : nullptr;
    }
    // Gives back every counted texture.
    void releaseTextures();

    int animationMode = 0;
    float frameRate = 0.0f;
    int randomPhase = 0;
    int kept = 0;
    float angleMinimum = 0.0f;  // degrees
    float angleMaximum = 0.0f;
    T_Graph size;      // over the particle's life
    T_Graph rotation;  // degrees, over the particle's life
    int texturesPerFrame = 0;
    int textureMode = 0;
    std::vector<Animation> animations;
};

class PS_Emitter {
public:
    static constexpr int RECORD_ID = 0x21, RECORD_VERSION = 2;

    virtual ~PS_Emitter();

    T_Graph rate;          // particles per second, two channels
    T_Graph speed;         // two channels
    T_Graph particleLife;  // seconds, two channels
    M_Vector3Template<float> baseVelocity;
    M_Vector3Template<float> velocitySpread;
    M_Vector3Template<float> offset;
    float kept0 = 0.0f;
    float life = 0.0f;  // seconds
    float lifeSpread = 0.0f;
    float kept1 = 0.0f;
    int kept2 = 0;
    int kept3 = 0;
    M_Vector3Template<float> kept4;
    float kept5 = 0.0f, kept6 = 0.0f, kept7 = 0.0f;
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;
};

class PS_ParticleEmitter : public PS_Emitter {
public:
    static constexpr int RECORD_ID = 0x40, RECORD_VERSION = 1;

    T_Graph sizeScale;      // two channels
    T_Graph rotationScale;  // two channels
    int light = 0;          // non-zero: the emitter carries a point light
    T_Graph lightColour;    // red, green, blue
    T_Graph lightRange;
    float lightBrightness = 0.0f;
};

struct PS_Emission {
    std::unique_ptr<PS_Particle> particle;
    std::unique_ptr<PS_ParticleEmitter> emitter;
};

class PS_System : public PS_Element {
public:
    static constexpr int RECORD_ID = 0x31, RECORD_VERSION = 1;

    std::vector<PS_Emission> emissions;  // file order
};

struct PS_Configuration {
    static constexpr int RECORD_ID = 0x60, RECORD_VERSION = 3;
    static constexpr unsigned MAX_PARTICLES = 65536;

    int references = 1;
    unsigned particleCount = 0;  // pool size
    float kept0 = 0.0f;
    unsigned kept1 = 0;
    float kept2 = 0.0f;
    unsigned kept3 = 0;
    int space = 1;         // 1 object coordinates, 0 world coordinates
    int creationType = 1;  // P_ParticleSystemBase::CreationType
    PS_System system;
};

// Each reads one record, id and version first. What a throw interrupted is freed by the record's
// owner; counted textures are given back when their PS_Particle goes.
R_MemoryFile& operator>>(R_MemoryFile& file, PS_Element& element);
R_MemoryFile& operator>>(R_MemoryFile& file, PS_Particle& particle);
R_MemoryFile& operator>>(R_MemoryFile& file, PS_Emitter& emitter);
R_MemoryFile& operator>>(R_MemoryFile& file, PS_ParticleEmitter& emitter);
R_MemoryFile& operator>>(R_MemoryFile& file, PS_System& system);
R_MemoryFile& operator>>(R_MemoryFile& file, PS_Configuration& configuration);
