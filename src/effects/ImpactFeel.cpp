/*
 * Turns three game moments into camera shakes and, for the boss's fall, a short slow-down of the
 * world. The static entry points go through Current(), which gives the registered component only
 * while it is active and enabled, and otherwise they do nothing. Strengths and times are read from
 * that component's fields, and Shake() passes them to a CameraShake on the same object. CheckData,
 * hooked up in Reflect, holds the ranges these fields must keep.
 */
#include "effects/ImpactFeel.h"

#include "platform/core/World.h"
#include "platform/data/DataCheck.h"
#include "platform/render/CameraShake.h"

using namespace engine;

namespace Scripts::TamskGameKit::Utils {

void ImpactFeel::Awake() { InstanceSlot<ImpactFeel>::ClaimLast(this); }

ImpactFeel* ImpactFeel::Current() {
    ImpactFeel* f = InstanceSlot<ImpactFeel>::Get();
    return f && f->isActiveAndEnabled() ? f : nullptr;
}

// The first shake adds the CameraShake if the object has none; later ones find it and reuse it.
void ImpactFeel::Shake(float strength) {
    CameraShake* s = GetComponent<CameraShake>();
    if (!s) s = gameObject()->AddComponent<CameraShake>();
    s->Kick(strength, shakeSeconds);
}

void ImpactFeel::WallCollapsed() {
    if (ImpactFeel* f = Current()) f->Shake(f->wallCollapse);
}

void ImpactFeel::BossFell() {
    if (ImpactFeel* f = Current()) {
        f->Shake(f->bossFall);
        f->world().HitStop(f->hitStopSeconds, f->hitStopScale);
    }
}

void ImpactFeel::SoldierLost() {
    ImpactFeel* f = Current();
    if (!f) return;
    // Only in a fight. A trap on the road stays calm.
    bool inFight = false;
    f->OnAskInFight.Invoke(inFight);
    if (inFight) f->Shake(f->soldierLost);
}

void ImpactFeel::CheckData(DataReport& r) const {
    const std::pair<const char*, float> strengths[] = {
        {"wallCollapse", wallCollapse}, {"bossFall", bossFall}, {"soldierLost", soldierLost}};
    // Ranges are tested as "not inside", so a NaN, which fails both comparisons, is refused too.
    // The check stops at the first bad field.
    for (auto [name, v] : strengths)
        if (!(v >= 0.0f && v <= 2.0f)) return r.Field(name, "a shake strength is 0 to 2 world units");
    if (!(shakeSeconds >= 0.0f && shakeSeconds <= 1.0f)) return r.Field("shakeSeconds", "a shake lasts 0 to 1 s (a few frames)");
    if (!(hitStopSeconds >= 0.0f && hitStopSeconds <= 1.0f)) return r.Field("hitStopSeconds", "a hit-stop lasts 0 to 1 s");
    // Zero is refused here, though it is a valid strength or duration above.
    if (!(hitStopScale > 0.0f && hitStopScale <= 1.0f)) return r.Field("hitStopScale", "the game speed in a hit-stop is above 0 and at most 1");
}

void ImpactFeel::Reflect(Type<ImpactFeel>& t) {
    t.base<Component>()
        .field("wallCollapse", &ImpactFeel::wallCollapse)
        .field("bossFall", &ImpactFeel::bossFall)
        .field("soldierLost", &ImpactFeel::soldierLost)
        .field("shakeSeconds", &ImpactFeel::shakeSeconds)
        .field("hitStopSeconds", &ImpactFeel::hitStopSeconds)
        .field("hitStopScale", &ImpactFeel::hitStopScale)
        .check(&ImpactFeel::CheckData);
}

}  // namespace Scripts::TamskGameKit::Utils
