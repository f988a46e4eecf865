/*
 * Runs particle emission and motion on the CPU. Update and Simulate both feed a time step to Step,
 * which emits through Emit and EmitOne and then ages, moves and compacts the pool. Play, Pause and
 * Stop set the flags that decide whether Update reaches Step and whether Step emits. The playing
 * flag can outlast the emitting one, so a stopped system is still stepped until its last particle
 * dies. Enabling lists the system with the world's RenderLists, and disabling takes it off again.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/render/DrawList.h"

namespace engine {

std::vector<ParticleSystem*> ParticleSystem::Targets(bool withChildren) {
    if (!withChildren) return {this};
    return GetComponentsInChildren<ParticleSystem>(true);
}

void ParticleSystem::Play(bool withChildren) {
    for (ParticleSystem* p : Targets(withChildren)) {
        // A paused system resumes where it was: cycle time, emission debt and burst state stay,
        // while a fresh start below resets them.
        if (p->paused_) {
            p->paused_ = false;
            continue;
        }
        if (p->playing_) continue;
        p->playing_ = true;
        p->emitting_ = true;
        p->burstDone_ = false;
        p->time_ = 0.0f;
        p->emitDebt_ = 0.0f;
    }
}

void ParticleSystem::Pause(bool withChildren) {
    for (ParticleSystem* p : Targets(withChildren))
        if (p->playing_) p->paused_ = true;
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    for (ParticleSystem* p : Targets(withChildren)) {
        p->emitting_ = false;
        p->paused_ = false;
        // Live particles finish their lives; the system counts as playing until they are gone.
        p->playing_ = !p->particles_.empty() && !clear;
        if (clear) p->particles_.clear();
    }
}

void ParticleSystem::Clear(bool withChildren) {
    for (ParticleSystem* p : Targets(withChildren)) p->particles_.clear();
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
    // At the cap a request is dropped, not queued: with 990 of 1000 alive, Emit(50) adds 10.
    if ((int)particles_.size() >= maxParticles) return;
    if (!seeded_) {
        // Seeding waits for the first particle, so a randomSeed set before then counts; later
        // changes have no effect.
        rng_.seed(randomSeed ? randomSeed : (uint32_t)GetInstanceID() * 2654435761u + 1u);
        seeded_ = true;
    }
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // Uniform direction inside the cone around forward.
    float cosMax = std::cos(Mathf::Clamp(shapeAngle, 0.0f, 180.0f) * Mathf::Deg2Rad);
    // Drawing the cosine evenly spreads directions evenly over the cone; drawing the angle evenly
    // would crowd the axis. For 25 degrees, cz runs from about 0.906 to 1.
    float cz = 1.0f - u(rng_) * (1.0f - cosMax);
    float sz = std::sqrt(std::max(0.0f, 1.0f - cz * cz));
    float phi = u(rng_) * 2.0f * Mathf::PI;
    Vector3 localDir(sz * std::cos(phi), sz * std::sin(phi), cz);
    // The square root fills the disc evenly; a plain u would bunch points at the centre.
    float r = shapeRadius * std::sqrt(u(rng_));
    float phi2 = u(rng_) * 2.0f * Mathf::PI;
    Vector3 localPos(r * std::cos(phi2), r * std::sin(phi2), 0);

    Particle p;
    p.position = transform()->TransformPoint(localPos);
    p.velocity = transform()->TransformDirection(localDir) * startSpeed;
    p.color = startColor;
    p.size = startSize;
    p.lifetime = std::max(1e-4f, startLifetime);
    particles_.push_back(p);
}

void ParticleSystem::Step(float dt) {
    if (dt <= 0.0f) return;
    // Emit first: new particles count as born at the start of the step and age with it.
    if (emitting_) {
        // The step is split at cycle ends so each new cycle gets its burst. With duration 5, time_
        // 4.9 and dt 0.3, one pass covers 0.1 and the next 0.2.
        float remaining = dt;
        while (remaining > 0.0f && emitting_) {
            if (!burstDone_) {
                Emit(burstCount);
                burstDone_ = true;
            }
            float cycleLeft = duration - time_;
            float step = std::min(remaining, std::max(cycleLeft, 0.0f));
            emitDebt_ += step * std::max(0.0f, emissionRate);
            // The fraction is carried over: at 10 per second and dt 0.016 the debt grows by 0.16,
            // so the seventh step emits one particle and keeps 0.12.
            int n = (int)emitDebt_;
            emitDebt_ -= (float)n;
            Emit(n);
            time_ += step;
            remaining -= step;
            // A duration of zero ends emission after one burst even when looping; otherwise
            // zero-length steps would never use up the remaining time.
            if (time_ >= duration - 1e-6f) {
                if (loop && duration > 0.0f) {
                    time_ = 0.0f;
                    burstDone_ = false;
                } else {
                    time_ = duration;
                    emitting_ = false;
                }
            }
        }
    }
    // Age and move the live particles, dropping the dead ones in place.
    Vector3 g = Vector3(0, -9.81f, 0) * gravityModifier;
    // The write index never passes the read index, so survivors keep their order and no unread
    // particle is overwritten.
    size_t out = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        // Velocity changes first and the new value moves the particle.
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        if (fadeOut) p.color.a = startColor.a * (1.0f - p.age / p.lifetime);
        particles_[out++] = p;
    }
    particles_.resize(out);

    if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Simulate(float dt) {
    // Starts only this system, not its children. Step is called directly, so a paused system
    // advances too.
    if (!playing_) Play(false);
    Step(dt);
}

void ParticleSystem::OnEnable() {
    world().Service<RenderLists>().Add(this, listed_);
    // Applies on each enable, not just the first; a system that is still playing is not reset.
    if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() { world().Service<RenderLists>().Remove(this, listed_); }

void ParticleSystem::Update() {
    if (playing_ && !paused_) Step(world().deltaTime());
}

void ParticleSystem::Reflect(Type<ParticleSystem>& t) {
    t.base<Component>()
        .field("duration", &ParticleSystem::duration)
        .field("loop", &ParticleSystem::loop)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("startColor", &ParticleSystem::startColor)
        .field("startSize", &ParticleSystem::startSize)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("startLifetime", &ParticleSystem::startLifetime)
        .field("gravityModifier", &ParticleSystem::gravityModifier)
        .field("emissionRate", &ParticleSystem::emissionRate)
        .field("burstCount", &ParticleSystem::burstCount)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("shapeAngle", &ParticleSystem::shapeAngle)
        .field("shapeRadius", &ParticleSystem::shapeRadius)
        .field("fadeOut", &ParticleSystem::fadeOut);
}

}  // namespace engine
