/*
 * Gathers the lights and particle systems under an effect object, then plays, pauses or stops them
 * together. The three control methods each go through LightSequence, which builds the light tween
 * in Shack mode and hands back the stored one while it is active. Awake has to run first, as it
 * fills the lists they walk. When the sequence is killed, its callback fades the lights and clears
 * the handle, so a later Play builds a fresh one.
 */
#include "effects/CFXRoot.h"

#include "kit/LoggerSTD/MyLogger.h"

using namespace engine;

namespace Scripts::TamskGameKit::Utils {

void LightShackConfig::Reflect(Type<LightShackConfig>& t) {
    t.field("Enabled", &LightShackConfig::Enabled)
        .field("isSmoothStart", &LightShackConfig::isSmoothStart)
        .field("min", &LightShackConfig::min)
        .field("max", &LightShackConfig::max)
        .field("duration", &LightShackConfig::duration)
        .field("repeat", &LightShackConfig::repeat);
}

void CFXRoot::Awake() {
    // Clearing first keeps a repeated Awake from listing the same child twice.
    lightList.clear();
    psList.clear();
    for (Light* l : GetComponentsInChildren<Light>()) lightList.emplace_back(l);
    for (ParticleSystem* p : GetComponentsInChildren<ParticleSystem>()) psList.emplace_back(p);
}

Sequence CFXRoot::LightSequence() {
    // An active sequence is returned as it is, so Play after Pause resumes it instead of stacking
    // a second one on the same lights.
    if (lightSeq.IsActive() || lgtType != LightType::Shack) return lightSeq;
    bool anyLight = false;
    for (const auto& l : lightList) anyLight = anyLight || l.get();
    // Without lights the sequence would be empty, and an endless empty loop only spins.
    if (!anyLight) return lightSeq;
    const LightShackConfig& c = lightShackConfig;
    Sequence s = Tweens::Sequence();
    s.SetTarget(gameObject());
    // The tweens are appended, so the lights take turns. With two lights and a duration of 0.5,
    // the first rises until 0.5 and falls until 1.0, the second does the same from 1.0 to 2.0, and
    // one pass lasts 2 seconds.
    for (const auto& ref : lightList)
        if (Light* l = ref.get()) {
            s.Append(TweenIntensity(l, c.max, c.duration));
            s.Append(TweenIntensity(l, c.min, c.duration));
        }
    s.SetLoops(c.repeat, LoopType::Yoyo);
    s.OnKill([this] {
        Scripts::TamskGameKit::LoggerSTD::MyLogger::Log("TK==>Light Complete");
        LightsOut();
        lightSeq = Sequence();
    });
    lightSeq = s;
    return lightSeq;
}

// These fades are separate tweens, outside the sequence being killed, and start from whatever
// intensity each light has at that moment.
void CFXRoot::LightsOut() {
    for (const auto& ref : lightList)
        if (Light* l = ref.get(); l && !l->IsBeingDestroyed()) TweenIntensity(l, 0.0f, lightShackConfig.duration);
}

void CFXRoot::PlayParticleSystem() {
    for (const auto& p : psList)
        if (ParticleSystem* ps = p.get()) ps->Play();
    if (Sequence s = LightSequence()) s.Play();
}

void CFXRoot::PauseParticleSystem() {
    for (const auto& p : psList)
        if (ParticleSystem* ps = p.get()) ps->Pause();
    if (Sequence s = LightSequence()) s.Pause();
}

void CFXRoot::StopParticleSystem() {
    for (const auto& p : psList)
        if (ParticleSystem* ps = p.get()) ps->Stop();
    // The kill itself dims the lights, through the OnKill callback.
    if (Sequence s = LightSequence()) s.Kill();
}

void CFXRoot::Reflect(Type<CFXRoot>& t) {
    t.base<Component>()
        .field("lgtType", &CFXRoot::lgtType)
        .field("lightShackConfig", &CFXRoot::lightShackConfig)
        .method("PlayParticleSystem", &CFXRoot::PlayParticleSystem)
        .method("PauseParticleSystem", &CFXRoot::PauseParticleSystem)
        .method("StopParticleSystem", &CFXRoot::StopParticleSystem);
}

}  // namespace Scripts::TamskGameKit::Utils
