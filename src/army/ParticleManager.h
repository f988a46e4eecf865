// Spawns the short-lived effect that marks merges and deaths.
#pragma once

#include "platform/data/Template.h"
#include "ui/SingletonMono.h"

class ParticleManager : public SingletonMono<ParticleManager> {
public:
    engine::Prefab mergeEffect;

    // The effect at `pos` looking along `dir`, destroyed `delay` seconds later; none without a template.
    engine::GameObject* PlayCustomeEffect(engine::Vector3 pos, engine::Vector3 dir, const engine::Prefab& efkPrefeb,
                                          float delay = 2.0f);

    static void Reflect(engine::Type<ParticleManager>& t);
};
