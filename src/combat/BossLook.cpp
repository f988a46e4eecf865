/*
 * Scales and tints a boss once, when it starts, by the strongest tier its hit points reach. The
 * hit points come from the LevelUpdater on the same object; without one, or below the lowest tier,
 * the boss keeps its authored look. The data check holds the tiers in the rising order that the
 * lookup relies on.
 */
#include "combat/BossLook.h"

#include <string>

#include "army/LevelUpdater.h"

using namespace engine;

namespace Scripts::TamskGameKit::Tools {

void BossTier::Reflect(Type<BossTier>& t) {
    t.field("minHp", &BossTier::minHp)
        .field("size", &BossTier::size)
        .field("color", &BossTier::color)
        .field("crown", &BossTier::crown);
}

const BossTier* BossLook::TierFor(int hp) const {
    // Later matches replace earlier ones, so the last tier reached wins: with minHp 0, 100 and
    // 500, 250 hit points give the second.
    const BossTier* found = nullptr;
    for (const BossTier& t : tiers)
        if (hp >= t.minHp) found = &t;
    return found;
}

void BossLook::Start() {
    // Once: a second start (a reactivated boss) must not grow it again.
    if (applied_) return;
    applied_ = true;
    auto* lu = GetComponent<LevelUpdater>();
    const BossTier* tier = lu ? TierFor(lu->attribute.hp) : nullptr;
    if (!tier) return;
    if (Transform* b = body.get()) b->set_localScale(b->localScale() * tier->size);
    if (Transform* c = crown.get()) c->set_localScale(c->localScale() * tier->crown);
    for (const auto& r : tinted)
        if (Renderer* rdr = r.get())
            if (auto m = rdr->material()) m->color = tier->color;
}

void BossLook::CheckData(DataReport& r) const {
    for (size_t i = 0; i < tiers.size(); ++i) {
        const BossTier& t = tiers[i];
        const std::string at = "tiers[" + std::to_string(i) + "]";
        // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
        if (!(t.size > 0.2f && t.size <= 3.0f)) return r.Field(at + ".size", "a boss size is above 0.2 and at most 3 times its authored scale");
        if (!(t.crown > 0.2f && t.crown <= 3.0f)) return r.Field(at + ".crown", "a crown size is above 0.2 and at most 3 times its authored scale");
        // Equal values are refused as well, since the earlier of the two could never be chosen.
        if (i > 0 && t.minHp <= tiers[i - 1].minHp)
            return r.Field(at + ".minHp", "tiers rise in minHp (" + std::to_string(t.minHp) + " after " +
                                              std::to_string(tiers[i - 1].minHp) + ")");
    }
}

void BossLook::Reflect(Type<BossLook>& t) {
    t.base<Component>()
        .field("tiers", &BossLook::tiers)
        .field("body", &BossLook::body)
        .field("crown", &BossLook::crown)
        .field("tinted", &BossLook::tinted)
        .check(&BossLook::CheckData);
}

}  // namespace Scripts::TamskGameKit::Tools
