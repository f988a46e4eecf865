// Particle systems simulated on the CPU in a small pool; the app draws `particles()`.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/core/GameObject.h"

namespace engine {

struct Particle {
    Vector3 position;  // world space
    Vector3 velocity;
    Color color;
    float size = 1.0f;
    float age = 0.0f;
    float lifetime = 1.0f;
};

class ParticleSystem : public Component {
public:
    float duration = 5.0f;
    bool loop = true;
    bool playOnAwake = true;
    Color startColor = Color::white();
    float startSize = 1.0f;
    float startSpeed = 5.0f;
    float startLifetime = 5.0f;
    float gravityModifier = 0.0f;
    float emissionRate = 10.0f;  // particles per second while emitting
    int burstCount = 0;          // particles emitted at the start of each cycle
    int maxParticles = 1000;
    float shapeAngle = 25.0f;   // cone around the object's forward, degrees
    float shapeRadius = 0.0f;   // emission disc radius
    bool fadeOut = true;        // alpha falls to 0 over each particle's life
    uint32_t randomSeed = 0;    // 0: seeded from the instance id

    void Play(bool withChildren = true);
    void Pause(bool withChildren = true);
    // Ends emission; with `clear`, live particles vanish too.
    void Stop(bool withChildren = true, bool clear = false);
    void Clear(bool withChildren = true);
    void Emit(int count);
    // Advances by `dt` seconds as if that much time had passed while playing.
    void Simulate(float dt);

    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && !paused_ && particles_.empty(); }
    bool isEmitting() const { return emitting_ && !paused_; }
    float time() const { return time_; }
    int particleCount() const { return (int)particles_.size(); }
    const std::vector<Particle>& particles() const { return particles_; }

    // Also lists the system for the renderer while it is enabled on an active object.
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void Reflect(Type<ParticleSystem>& t);

private:
    friend class RenderLists;
    void Step(float dt);
    void EmitOne();
    std::vector<ParticleSystem*> Targets(bool withChildren);

    std::vector<Particle> particles_;
    bool playing_ = false;
    bool paused_ = false;
    bool emitting_ = false;
    bool burstDone_ = false;
    float time_ = 0.0f;
    float emitDebt_ = 0.0f;
    std::minstd_rand rng_;
    bool seeded_ = false;
    int32_t listed_ = -1;  // index in the world's particle system list
};

}  // namespace engine
