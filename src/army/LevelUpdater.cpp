/*
 * Turns a unit's kind, level and variant into text keys, checks unit data against the merge table,
 * and reads the same identity out of a template's JSON. A table cell passes through FromJson,
 * which loads the named template in the current world and hands it to ReadFrom to copy the
 * LevelUpdater values without instantiating anything. CheckData then follows those copied keys
 * from row to row, so both sides must build their keys through UnitKey.
 */
#include "army/LevelUpdater.h"
#include "army/LevelUpSheetData.h"
#include "army/LevelUpManager.h"
#include "platform/data/DataCheck.h"

#include "platform/core/World.h"
#include "platform/data/Resources.h"

namespace Scripts::TamskGameKit::Tools {

std::string CharacterTypeName(CharacterType type) {
    switch (type) {
        case CharacterType::MeleeSoldier: return "MeleeSoldier";
        case CharacterType::RangedSoldier: return "RangedSoldier";
        case CharacterType::MeleeEnemy: return "MeleeEnemy";
        case CharacterType::RangedEnemy: return "RangedEnemy";
        case CharacterType::Wall: return "Wall";
        case CharacterType::Boss: return "Boss";
    }
    return std::to_string(static_cast<int>(type));
}

std::string UnitKey(CharacterType type, int level, const std::string& extra) {
    return CharacterTypeName(type) + " " + std::to_string(level) + " " + extra;
}

// Leaves the level out, so levels 1, 2 and 3 of one kind and variant share a key.
std::string KindKey(CharacterType type, const std::string& extra) { return CharacterTypeName(type) + " " + extra; }

void CharacterAttribute::Reflect(engine::Type<CharacterAttribute>& t) {
    t.field("hp", &CharacterAttribute::hp)
        .field("damagePerHit", &CharacterAttribute::damagePerHit)
        .field("weapon", &CharacterAttribute::weapon);
}

void LevelUpdater::Reflect(engine::Type<LevelUpdater>& t) {
    t.base<engine::Component>()
        .field("level", &LevelUpdater::level)
        .field("type", &LevelUpdater::type)
        .field("extra", &LevelUpdater::extra)
        .field("attribute", &LevelUpdater::attribute)
        .check(&LevelUpdater::CheckData);
}
namespace {
bool IsSoldierKind(CharacterType t) { return t == CharacterType::MeleeSoldier || t == CharacterType::RangedSoldier; }
}  // namespace

// Reports the first problem found and stops. The hit point range holds for every kind; the level
// and merge rules below are for soldiers alone.
void LevelUpdater::CheckData(engine::DataReport& r) const {
    if (!engine::InRange(attribute.hp, 1, kMaxHitPoints))
        return r.Field("attribute.hp", engine::InRangeMessage(attribute.hp, 1, kMaxHitPoints, "LevelUpdater::kMaxHitPoints",
                                                              "the hit points the unit starts with"));
    if (!IsSoldierKind(type)) return;
    if (!engine::InRange(level, 1, kTopSoldierLevel))
        return r.Field("level", "a soldier's level is 1 to 3 (got " + std::to_string(level) + "): two alike merge into the next");
    // Strays and the upgrade door merge a soldier, and what that yields, up to the top level.
    const auto& sheet = Manager::LevelUpManager::Instance()._sheetData;
    std::string key = ToString();
    // Follows the merge chain upward. From level 1 it looks up the unit's own key, then the key of
    // what that row yields, and stops there: the result of the second merge needs no row. A level
    // 3 soldier skips the loop.
    for (int lv = level; lv < kTopSoldierLevel; ++lv) {
        const Data::LevelUpSheetRow* row = nullptr;
        // Without a sheet the row stays null and is reported as missing. If several rows share a
        // base key, the last one is used.
        if (sheet)
            for (auto& rr : sheet->Table)
                if (rr.baseObj.ToString() == key) row = &rr;
        if (!row)
            return r.Field("", "no merge row in the level-up table for \"" + key + "\"" +
                                   (key == ToString() ? "" : " (what \"" + ToString() + "\" merges into)") +
                                   ": two of them could not merge");
        // A row that yields its own key would only be found again in the next round, so the walk
        // ends here.
        if (row->upperObj.ToString() == key) return;
        key = row->upperObj.ToString();
    }
}


namespace {
// Collects the first load error of a field read outside a template load.
class FieldContext : public engine::LoadContext {
public:
    // Keeps the first message, since later ones may only follow from it, and returns false so that
    // callers can fail in one statement.
    bool Fail(const std::string& expected) override {
        if (error.empty()) error = "expected " + expected + " at " + (path.empty() ? "/" : path);
        return false;
    }
    bool DeferRef(const engine::Json&, std::function<bool(engine::Object*)>, const std::string&) override {
        return Fail("no scene reference in a unit's LevelUpdater");
    }
    std::string error;
};
}  // namespace

// Works on a local value and assigns it at the end, so a failed read leaves this object as it was.
bool TemplateLevelUpdater::ReadFrom(engine::Prefab t, std::string& error) {
    const std::string where = t ? (t->file.empty() ? t->assetPath : t->file) : std::string("(none)");
    if (!t || !t->root.is_object()) {
        error = where + ": expected a template object";
        return false;
    }
    // The conditional yields a temporary that this reference keeps alive until the function
    // returns; entry points into it.
    const engine::Json& comps = t->root.contains("components") ? t->root["components"] : engine::Json();
    const engine::Json* entry = nullptr;
    if (comps.is_array())
        for (const auto& c : comps)
            if (c.is_object() && c.value("component", std::string()) == "LevelUpdater") {
                // The first LevelUpdater entry counts; further ones are ignored.
                entry = &c;
                break;
            }
    if (!entry) {
        error = where + ": expected a LevelUpdater among the root's components";
        return false;
    }
    TemplateLevelUpdater v;
    FieldContext ctx;
    ctx.path = "/components/LevelUpdater";
    auto read = [&](const char* key, auto& field) {
        // An absent key is no error: the field keeps its default, such as level 1 or 7 hit points.
        if (!entry->contains(key)) return true;
        engine::LoadContext::Scope s(ctx, key);
        using V = std::remove_reference_t<decltype(field)>;
        return engine::ValueTraits<V>::Get()->FromJson(&field, (*entry)[key], ctx);
    };
    // Reading stops at the first field that fails, and ctx.error then holds its message.
    if (!read("level", v.level) || !read("type", v.type) || !read("extra", v.extra) || !read("attribute", v.attribute)) {
        error = where + ": " + ctx.error;
        return false;
    }
    // The pointer is moved only now because the code above still reads through it.
    v.prefab = std::move(t);
    *this = std::move(v);
    return true;
}

}  // namespace Scripts::TamskGameKit::Tools

namespace engine {

bool TemplateLevelUpdaterValueType::FromJson(void* dst, const Json& j, LoadContext& ctx) const {
    auto* v = static_cast<Scripts::TamskGameKit::Tools::TemplateLevelUpdater*>(dst);
    if (!j.is_object() || !j.contains("template") || !j["template"].is_string())
        return ctx.Fail("a unit template reference {\"template\": \"path\"}");
    // Templates come from the current world's resources, so one must be current before a table is
    // read.
    World* w = World::Current();
    if (!w) return ctx.Fail("a world to load the unit template in");
    std::string path = j["template"].get<std::string>(), err;
    auto a = w->Service<Resources>().LoadByType(path, typeid(Template), err);
    auto t = std::dynamic_pointer_cast<const Template>(a);
    // Null both when loading failed and when the asset is of another type; the path stands in if
    // the loader gave no message.
    if (!t) return ctx.Fail("an existing unit template (" + (err.empty() ? path : err) + ")");
    if (!v->ReadFrom(t, err)) return ctx.Fail("a unit template with a LevelUpdater (" + err + ")");
    return true;
}

// Writes the path alone. Level, kind, variant and attributes are read from the template again on
// loading, so changes to them here are not saved.
Json TemplateLevelUpdaterValueType::ToJson(const void* src) const {
    auto* v = static_cast<const Scripts::TamskGameKit::Tools::TemplateLevelUpdater*>(src);
    return v->prefab ? Json{{"template", v->prefab->assetPath}} : Json(nullptr);
}

}  // namespace engine
