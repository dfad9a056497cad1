/*
 * Runs a particle effect from a loaded configuration, with a pool of limited size and a list of
 * running emitters. Loading reads the configuration, allocates the pool and arms one emitter per
 * usable emission. Each executeAlways call then passes the driver's time step to step(), which
 * first moves, ages and kills the living particles and then lets the emitters add new ones.
 * Particles and emitters point into the reference-counted configuration, so release() lets go of
 * both before it gives up the configuration.
 */
#include "scene/particles/PS_ParticleSystem.h"

#include <qe_core/P_Driver.h>
#include <yr_core/M_LUTInverseSqrt.h>
#include <yr_core/R_Allocation.h>
#include <yr_core/R_MemoryFile.h>
#include <yr_core/R_Random.h>
#include <yr_core/R_System.h>

#include <algorithm>
#include <cmath>

namespace {

using Vec3 = M_Vector3Template<float>;

// Turns degrees into radians: 90 becomes about 1.5708.
constexpr float DEGREES = 0.017453292f;

float unit()
{
    // A random value of 0 gives 0 and one of 32767 gives 1, both ends included.
    return static_cast<float>(R_Random::rand()) / 32767.0f;
}

float signedUnit()
{
    // 0 gives -1, but 32767 gives about 1.00006, so callers must not take 1 as a strict upper
    // bound.
    return static_cast<float>(R_Random::rand()) / 16383.0f - 1.0f;
}

}  // namespace

PS_ParticleSystem::PS_ParticleSystem() = default;

PS_ParticleSystem::PS_ParticleSystem(const char* fileName, float gravity)
{
    loadFile(fileName, gravity);
}

PS_ParticleSystem::~PS_ParticleSystem()
{
    release();
}

void PS_ParticleSystem::loadFile(const char* fileName, float gravity)
{
    R_MemoryFile file(fileName);
    load(file, gravity);
}

void PS_ParticleSystem::load(R_MemoryFile& file, float gravity)
{
    // The old effect goes first, so a load that fails leaves an empty system, not the previous
    // one.
    release();
    R_MemoryFile reader(file.getAddress(), file.getSize(), false, file.getFilename());
    m_configuration = new PS_Configuration;
    try {
        orOutOfMemory([&] {
            reader >> *m_configuration;
            setUpPool();
        });
    } catch (R_Exception*) {
        // The failure may come halfway through the configuration or the pool; releasing here
        // leaves nothing half built, and the exception goes on to the caller.
        release();
        throw;
    }
    // Set last, because release() puts gravity back to its default.
    m_gravity = gravity;
}

void PS_ParticleSystem::release()
{
    // The particles' materials and the emitters' definitions belong to the description.
    while (m_newest != END)
        killParticle(&particleAt(m_newest));
    // The emitters hold pointers into the configuration, so they go before it can be deleted.
    m_emitters.clear();
    // Other holders may share the configuration; only the last one to let go deletes it.
    if (m_configuration && --m_configuration->references == 0)
        delete m_configuration;
    m_configuration = nullptr;
    m_gravity = DEFAULT_GRAVITY;
    m_paused = false;
}

void PS_ParticleSystem::setUpPool()
{
    // Any value other than 1 means world space.
    m_objectSpace = m_configuration->space == 1 ? 1 : 0;
    m_creationType = m_configuration->creationType;
    allocatePool(static_cast<int>(m_configuration->particleCount));
    setBoundingFlags(getBoundingFlags() & ~(BOUNDS_CURRENT | 0x10u | 0x2u | BOUNDS_RECALCULATE));
    setFlags(getFlags() | FLAG_DEBUG_SPHERE);
    restart();
}

void PS_ParticleSystem::restart()
{
    // The loop relies on killParticle unlinking the newest particle. Gravity and the paused state
    // are kept, unlike in release().
    while (m_newest != END)
        killParticle(&particleAt(m_newest));
    armEmitters();
}

void PS_ParticleSystem::armEmitters()
{
    m_emitters.clear();
    if (!m_configuration)
        return;
    for (const PS_Emission& emission : m_configuration->system.emissions) {
        // An emission without animations gets no emitter: emit() takes a remainder by their number
        // and applyGraphs indexes them, so an empty list would divide by zero.
        if (emission.particle->animations.empty())
            continue;
        PS_RTParticleEmitter& e = m_emitters.emplace_back();
        const PS_Emitter& definition = *emission.emitter;
        e.emission = &emission;
        // A life of 2 with a spread of 0.5 gives about 1.5 to 2.5.
        e.life = definition.life + signedUnit() * definition.lifeSpread;
        // An emitter of no life emits nothing and goes in its first step.
        e.inverseLife = e.life > 0.0f ? 1.0f / e.life : 0.0f;
        if (!(e.life > 0.0f))
            e.age = 1.0f;
        // The light starts black, without range and outside the container; updateEmitter adds it
        // once its colour is visible.
        if (emission.emitter->light) {
            e.light.setColor(G_FColor(0.0f, 0.0f, 0.0f, 255.0f));
            e.light.setFalloffRange(0.0f);
            e.light.setHotspotRange(0.0f);
            e.light.setBrightness(emission.emitter->lightBrightness);
            e.light.setPosition(definition.offset);
        }
    }
}

int PS_ParticleSystem::executeAlways()
{
    if (!m_configuration)
        return 0;
    // A paused system still returns 1; only one without a configuration returns 0.
    if (!m_paused)
        step(P_Driver::m_initializedDriver ? P_Driver::m_initializedDriver->getTimer().getDelta() : 0.0f);
    return 1;
}

void PS_ParticleSystem::step(float dt)
{
    dt = std::max(dt, 0.0f);
    // The living particles go first, because emit() gives each new one a step of its own. In the
    // other order new particles would be stepped twice.
    stepParticles(dt);
    for (auto it = m_emitters.begin(); it != m_emitters.end();) {
        updateEmitter(*it, dt);
        // The test uses the fraction from before the step, so an emitter that reaches its end now
        // is updated once more. That last update emits nothing and takes its light away.
        it = it->previousFraction >= 1.0f ? m_emitters.erase(it) : std::next(it);
    }
}

void PS_ParticleSystem::stepParticles(float dt)
{
    float largest = 0.0f;
    // Object-space particles are measured from the origin, the others from the system's position.
    const Vec3 centre = m_objectSpace ? Vec3::zero() : getPosition();
    for (int slot = m_newest; slot != END;) {
        PS_RTParticle& p = particle(slot);
        // Read before the particle is stepped, since stepParticle may kill it and take it off the
        // chain.
        slot = m_previous[static_cast<size_t>(slot)];
        // The chain runs through the pool in emission order, not memory order.
        if (slot != END)
            __builtin_prefetch(&particle(slot));
        stepParticle(p, dt, centre, largest);
    }
    // largest is a squared distance, so the root is taken once instead of for each particle.
    setBoundingRadius(std::sqrt(largest));
    // Must follow the loop, because applyGraphs clears this flag for each particle.
    setBoundingFlags(getBoundingFlags() | BOUNDS_CURRENT);
}

bool PS_ParticleSystem::stepParticle(PS_RTParticle& p, float dt, const Vec3& centre, float& largestRadius2)
{
    p.age += dt;
    // A particle whose life ends in this step is killed without being moved. After a false return
    // its slot must not be used.
    if (p.age < p.life)
        integrate(p, dt);
    if (p.age >= p.life) {
        killParticle(&p);
        return false;
    }
    applyGraphs(p);
    const Vec3 d = p.position - centre;
    // Distance and size are added as squares: a particle 3 away with size 4 needs 9 + 16 = 25, a
    // radius of 5.
    largestRadius2 = std::max(largestRadius2, Vec3::dot(d, d) + p.size.x * p.size.x);
    return true;
}

void PS_ParticleSystem::splitStep(PS_RTParticle& p, float dt, float first)
{
    // The two parts add up to dt, and each may split again inside integrate.
    integrate(p, first);
    integrate(p, dt - first);
}

void PS_ParticleSystem::integrate(PS_RTParticle& p, float dt)
{
    const PS_Element& element = *p.definition->particle;
    const float fall = dt * element.weight * m_gravity;
    // Drag is worked out from the velocity with half of this step's fall already applied.
    const Vec3 v(p.velocity.x, p.velocity.y - fall * 0.5f, p.velocity.z);
    const float speed2 = Vec3::dot(v, v);
    float s;
    switch (element.speedMode) {
    case PS_Element::SPEED_NONE: s = 1.0f; break;
    case PS_Element::SPEED_LINEAR: s = M_fastSqrt(speed2); break;
    case PS_Element::SPEED_QUADRATIC: s = speed2; break;
    default: s = dt; break;
    }
    const float size = p.size.x;
    const float drag = element.sizeMode == PS_Element::SIZE_LINEAR      ? element.drag * size
                       : element.sizeMode == PS_Element::SIZE_QUADRATIC ? element.drag * size * size
                                                                        : element.drag;
    // The share of the velocity that drag acts on in this step: a drag of 2 with s = 1 and dt =
    // 0.1 gives 0.2.
    const float k = drag * s * dt;
    // With drag * s = 12.5 and dt = 0.1, k is 1.25 and the parts are about 0.079 and 0.021. Since
    // k > 1 puts 1 / (drag * s) below dt, the second part stays positive. The lower limit on dt
    // ends the recursion.
    if (k > 1.0f && dt >= 0.001f) [[unlikely]] {
        // A drag that would reverse the motion within the step: two steps, the first at most half.
        splitStep(p, dt, std::max(dt * 0.5f, 1.0f / (drag * s * 1.01f)));
        return;
    }
    const Vec3 change = (v * -k - Vec3(0.0f, fall, 0.0f)) * 0.5f;
    // A component that would change sign within the step stops for it.
    const auto slowed = [](float c, float delta) {
        // A speed of 1 with a change of -1.5 would become -0.5 and is set to 0. A component
        // already at 0 is let through, so a particle at rest can start to fall.
        const float next = c + delta;
        return (c > 0.0f && next < 0.0f) || (c < 0.0f && next > 0.0f) ? 0.0f : next;
    };
    const Vec3 old = p.velocity;
    p.velocity = Vec3(slowed(old.x, change.x), slowed(old.y, change.y), slowed(old.z, change.z));
    // Moves by the mean of the old and new velocity: 4 and 2 over 0.5 seconds give 1.5.
    p.motionPosition = p.motionPosition + (old + p.velocity) * (0.5f * dt);
}

void PS_ParticleSystem::applyGraphs(PS_RTParticle& p)
{
    p.position = p.motionPosition;
    setBoundingFlags(getBoundingFlags() & ~(BOUNDS_CURRENT | 0x10u));
    const PS_Particle& kind = *p.definition->particle;
    const int frames = kind.animations[static_cast<size_t>(p.animation)].frameCount;
    const float t = p.life > 0.0f ? p.age / p.life : 1.0f;
    int frame = 0;
    if (kind.animationMode == PS_Particle::ANIMATE_BY_TIME && frames > 1) {
        // Computed in double so that the range can be tested before the cast, which is undefined
        // for values outside int. Out of range, frame stays 0.
        const double at = static_cast<double>(p.age) * kind.frameRate + p.framePhase;
        // Within the range of int the plain modulo; beyond it, what a file of absurd rates gets.
        if (at > -2.0e9 && at < 2.0e9) {
            frame = static_cast<int>(at) % frames;
            // The remainder takes the sign of the dividend: -3 % 4 is -3, which becomes frame 1.
            frame += frame < 0 ? frames : 0;
        }
    } else if (kind.animationMode == PS_Particle::ANIMATE_BY_LIFE) {
        // With 5 frames, half the life gives frame 2; the last frame comes only when t reaches 1.
        frame = static_cast<int>(static_cast<float>(frames - 1) * std::clamp(t, 0.0f, 1.0f));
    }
    p.material = kind.getFrameMaterial(p.animation, std::clamp(frame, 0, frames - 1));
    const float size = kind.size.value(t) * p.sizeScale;
    p.size = {size, size};
    // The graph is in degrees, while initialRotation was already turned into radians in emit().
    p.rotation = kind.rotation.value(t) * p.rotationScale * DEGREES + p.initialRotation;
}

Vec3 PS_ParticleSystem::randomDirection()
{
    // A zero vector has no direction to normalise, so it is drawn again. The points fill a cube,
    // so directions towards its corners come up somewhat more often.
    Vec3 d;
    do
        d = Vec3(signedUnit(), signedUnit(), signedUnit());
    while (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f);
    return d.normalize();
}

void PS_ParticleSystem::updateEmitter(PS_RTParticleEmitter& e, float dt)
{
    // Taken before the age advances, so the two fractions bound the part of the emitter's life
    // that this step covers.
    e.previousFraction = e.life > 0.0f ? e.age * e.inverseLife : 1.0f;
    e.age += dt;
    e.currentFraction = e.life > 0.0f ? e.age * e.inverseLife : 1.0f;
    // Stops at the end of life, so the rate is not integrated past it.
    if (e.currentFraction > 1.0f && e.previousFraction < 1.0f)
        e.currentFraction = 1.0f;
    e.fractionStep = e.currentFraction - e.previousFraction;
    const PS_ParticleEmitter& definition = *e.emission->emitter;

    if (e.previousFraction < 1.0f) {
        // The carry keeps the fraction of a particle between steps: 2.7 emits 2 and leaves 0.7,
        // and with 2.6 more the next step has 3.3 and emits 3. A result that is not finite emits
        // nothing and clears the carry.
        float x = definition.rate.randomIntegral(e.previousFraction, e.currentFraction) * e.life + e.emissionCarry;
        // A step emits a pool's worth at most: more would only replace what the step emitted.
        x = std::isfinite(x) ? std::clamp(x, 0.0f, static_cast<float>(m_poolSize)) : 0.0f;
        const int n = static_cast<int>(x);
        e.emissionCarry = x - static_cast<float>(n);
        // Spreads the emissions evenly over the step: 4 particles get u = 0, 0.25, 0.5 and 0.75.
        const float du = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
        float u = 0.0f;
        for (int i = 0; i < n; ++i, u += du)
            emit(e, u, dt);
    }

    if (e.previousFraction >= 1.0f || !definition.light) {
        e.light.remove();
        return;
    }
    // The light takes its colour from the middle of the step.
    const float tau = e.previousFraction + 0.5f * e.fractionStep;
    const G_FColor colour(definition.lightColour.value(tau, 0), definition.lightColour.value(tau, 1),
                          definition.lightColour.value(tau, 2), 255.0f);
    // The light stays attached only while some channel reaches 1 on the scale to 255. The owner
    // test below keeps it from being added twice.
    if (colour.r >= 1.0f || colour.g >= 1.0f || colour.b >= 1.0f) {
        if (e.light.getOwnerContainer() != this)
            e.light.addTo(this);
        e.light.setColor(colour);
        e.light.setFalloffRange(definition.lightRange.value(tau, 0));
    } else {
        e.light.remove();
    }
}

void PS_ParticleSystem::emit(PS_RTParticleEmitter& e, float u, float dt)
{
    const PS_Particle& kind = *e.emission->particle;
    const PS_ParticleEmitter& definition = *e.emission->emitter;
    const float tau = e.previousFraction + u * e.fractionStep;
    // A particle of no life is not emitted.
    const float life = definition.particleLife.randomValue(tau);
    // Tested before a slot is taken, so a refused particle displaces no other. The negated form
    // also turns away NaN.
    if (!(life > 0.0f))
        return;
    const int slot = takeSlot();
    if (slot < 0)
        return;

    const Vec3 direction = randomDirection();
    // About half the particles start between the inner and outer radius, the rest within the inner
    // one.
    const float radius = signedUnit() < 0.0f
                             ? definition.innerRadius + unit() * (definition.outerRadius - definition.innerRadius)
                             : unit() * definition.innerRadius;
    Vec3 position = direction * radius + definition.offset;
    Vec3 velocity = randomDirection() * definition.speed.randomValue(tau);
    velocity.x += signedUnit() * definition.velocitySpread.x + definition.baseVelocity.x;
    velocity.y += signedUnit() * definition.velocitySpread.y + definition.baseVelocity.y;
    velocity.z += signedUnit() * definition.velocitySpread.z + definition.baseVelocity.z;
    // World-space particles take the object's matrix as it is at emission and do not follow it
    // later. Velocity gets no translation, since it is a direction and not a place.
    if (!m_objectSpace) {
        const Matrix& m = getObjectToWorldMatrix();
        position = m.row[0] * position.x + m.row[1] * position.y + m.row[2] * position.z + m.translation;
        velocity = m.row[0] * velocity.x + m.row[1] * velocity.y + m.row[2] * velocity.z;
    }

    PS_RTParticle& p = particle(slot);
    p.definition = e.emission;
    p.age = 0.0f;
    p.life = life;
    p.motionPosition = position;
    p.velocity = velocity;
    p.sizeScale = definition.sizeScale.randomValue(tau);
    p.rotationScale = definition.rotationScale.randomValue(tau);
    p.initialRotation = (kind.angleMinimum + unit() * (kind.angleMaximum - kind.angleMinimum)) * DEGREES;
    // The remainder picks an animation from 0 to the count less 1; armEmitters has made sure that
    // there is at least one.
    p.animation = std::abs(R_Random::rand()) % static_cast<int>(kind.animations.size());
    p.framePhase = kind.randomPhase ? R_Random::rand() : 0;
    // Sets the size that integrate needs for size-dependent drag, so it must run before the first
    // step and after the fields above are set.
    applyGraphs(p);
    float unused = 0.0f;
    // The new particle is advanced by u * dt, so one with u = 0 stays where it was emitted. One
    // with a very short life may be killed here at once. The radius is discarded.
    stepParticle(p, u * dt, Vec3::zero(), unused);
}

void PS_ParticleSystem::dump() const
{
    R_System& log = R_System::instance();
    log.verbose("PARTICLE SYSTEM\n");
    P_VirtualObject::dump();
    log.verbose("First particle:\t%p", static_cast<const void*>(m_particles.data()));
    log.verbose("particle count:\t%d", m_poolSize);
    log.verbose("alive count:\t\t%d", m_liveCount);
    log.verbose(m_objectSpace ? "Particle System in OBJECT space\n" : "Particle System in WORLD space\n");
    static const char* const CREATION[3] = {"creation type KILLNOTHING\n", "creation type KILLOLDEST\n",
                                            "creation type KILLRANDOM\n"};
    // The type comes from the configuration, so it is checked before it indexes the three names;
    // any other value prints nothing.
    if (m_creationType >= 0 && m_creationType <= 2)
        log.verbose("%s", CREATION[m_creationType]);
}
