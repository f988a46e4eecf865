// Spawns the short-lived effect that marks merges and deaths.
#pragma once

#include "platform/data/Template.h"
#include "ui/SingletonMono.h"

class ParticleManager : public SingletonMono<ParticleManager> {
public:
    engine::Prefab mergeEffect;
    // The boss's fall; the merge effect stands in when it is not set.
    engine::Prefab bossEffect;

    // The effect at `pos` looking along `dir`, destroyed `delay` seconds later; none without a template.
    // An effect root on it starts its particles and its light shake.
    engine::GameObject* PlayCustomeEffect(engine::Vector3 pos, engine::Vector3 dir, const engine::Prefab& efkPrefeb,
                                          float delay = 2.0f);

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<ParticleManager>& t);
};
