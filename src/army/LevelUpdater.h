// What a unit is: kind, level, variant and base attributes; and the two text keys of that identity.
#pragma once

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/data/Template.h"

namespace Scripts::TamskGameKit::Tools {

enum class CharacterType { MeleeSoldier = 0, RangedSoldier = 1, MeleeEnemy = 2, RangedEnemy = 3, Wall = 4, Boss = 5 };

// The member name, or the decimal number for a value outside the enumeration.
std::string CharacterTypeName(CharacterType type);
// "{0} {1} {2}": kind, level, extra (ends in a blank when extra is empty).
std::string UnitKey(CharacterType type, int level, const std::string& extra);
// "{0} {1}": kind, extra.
std::string KindKey(CharacterType type, const std::string& extra);

struct CharacterAttribute {
    int hp = 7;
    int damagePerHit = 1;
    engine::Prefab weapon;

    CharacterAttribute() = default;
    CharacterAttribute(int hp_, int damage, engine::Prefab weapon_ = nullptr)
        : hp(hp_), damagePerHit(damage), weapon(std::move(weapon_)) {}

    static void Reflect(engine::Type<CharacterAttribute>& t);
};

class LevelUpdater : public engine::Component {
public:
    int level = 1;
    CharacterType type = CharacterType::MeleeSoldier;
    std::string extra;
    CharacterAttribute attribute;

    // The unit key.
    std::string ToString() const { return UnitKey(type, level, extra); }
    // The kind key.
    std::string GetTypeString() const { return KindKey(type, extra); }

    // The most hit points a unit, the wall or the boss may start with; soldiers reach level 3 at most.
    static constexpr int kMaxHitPoints = 100000;

    static constexpr int kTopSoldierLevel = 3;

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<LevelUpdater>& t);
};

// A unit template named by a data table, with the values of its LevelUpdater as the template gives
// them. In data: {"template": "Units/MeleeSoldier1"}; the template's root must carry a LevelUpdater.
struct TemplateLevelUpdater {
    int level = 1;
    CharacterType type = CharacterType::MeleeSoldier;
    std::string extra;
    CharacterAttribute attribute;
    engine::Prefab prefab;

    // The template itself: what code instantiates.
    const engine::Prefab& gameObject() const { return prefab; }
    std::string ToString() const { return UnitKey(type, level, extra); }
    std::string GetTypeString() const { return KindKey(type, extra); }

    // Fills the identity from a template's root LevelUpdater entry; false with `error` naming what is wrong.
    bool ReadFrom(engine::Prefab t, std::string& error);
};

}  // namespace Scripts::TamskGameKit::Tools

namespace engine {
struct TemplateLevelUpdaterValueType : ValueType {
    TemplateLevelUpdaterValueType() {
        name = "template";
        kind = ValueKind::Asset;
    }
    bool FromJson(void* dst, const Json& j, LoadContext& ctx) const override;
    void Copy(void* dst, const void* src, const CloneContext&) const override {
        using T = Scripts::TamskGameKit::Tools::TemplateLevelUpdater;
        *static_cast<T*>(dst) = *static_cast<const T*>(src);
    }
    Json ToJson(const void* src) const override;
};
template <>
struct ValueTraits<Scripts::TamskGameKit::Tools::TemplateLevelUpdater> {
    static const ValueType* Get() {
        static TemplateLevelUpdaterValueType t;
        return &t;
    }
};
}  // namespace engine
