/*
 * Creates an effect from a template, starts it and schedules its destruction before returning it,
 * so a caller may move or attach the result but must not keep it beyond the delay.
 */
#include "army/ParticleManager.h"
#include "platform/data/DataCheck.h"

#include "effects/CFXRoot.h"

using namespace engine;

GameObject* ParticleManager::PlayCustomeEffect(Vector3 pos, Vector3 dir, const Prefab& efkPrefeb, float delay) {
    if (!efkPrefeb) return nullptr;
    GameObject* fx = Instantiate(efkPrefeb, pos, Quaternion::LookRotation(dir, Vector3::up()));
    if (!fx) return nullptr;
    if (auto* root = fx->GetComponent<Scripts::TamskGameKit::Utils::CFXRoot>()) root->PlayParticleSystem();
    Destroy(fx, delay);
    return fx;
}

void ParticleManager::Reflect(Type<ParticleManager>& t) {
    t.base<Component>().field("mergeEffect", &ParticleManager::mergeEffect).field("bossEffect", &ParticleManager::bossEffect)
        .check(&ParticleManager::CheckData);
}
void ParticleManager::CheckData(DataReport& r) const {
    // Only this template is required; an empty bossEffect is not reported.
    if (!mergeEffect) return r.Field("mergeEffect", "not set: the effect of merges and deaths");
}

