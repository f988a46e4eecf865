/*
 * Checks how a level-up table becomes merge recipes and per-level templates, and what happens when
 * the table is bad. Table rows pair a base unit with its upper unit; LevelUpManager files the
 * templates by unit key in _objDict and by kind in _lvDict, while the recipes go into
 * MergeManager's mergeDict. Merging goes from two unit keys through a recipe to a template,
 * whereas GetLevelSoldier picks from the list of a kind. The fixture registers the army types and
 * points the world at its own data before a test asks for the manager, since the expected names
 * and counts belong to that data.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestWorld.h"
#include "army/LevelUpManager.h"
#include "army/MergeManager.h"
#include "army/RegisterArmyTypes.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"

using namespace Scripts::TamskGameKit;
using Manager::LevelUpManager;
using Tools::CharacterType;
using Tools::LevelUpdater;

namespace {

class LevelUpManagerTest : public testing_support::TestWorld {
protected:
    // The base SetUp comes first because the world is used below. The data root must be set before
    // a test first calls Instance(), or the table would be looked for elsewhere.
    void SetUp() override {
        TestWorld::SetUp();
        engine::Debug::isDebugBuild = true;  // the table load is reported through the kit logger
        RegisterArmyTypes(engine::TypeRegistry::Get());
        world->set_dataRoot(FixtureDir("army/fixtures"));
    }
    // Makes a unit to look things up with: type, level and extra form its keys, while attribute
    // keeps the defaults of the code instead of values from a template.
    LevelUpdater* Unit(CharacterType type, int level, const std::string& extra = "") {
        auto* u = engine::GameObject::Create("u")->AddComponent<LevelUpdater>();
        u->type = type;
        u->level = level;
        u->extra = extra;
        return u;
    }
    // Name of the template root, to tell templates apart.
    static std::string Name(const engine::Prefab& p) { return p ? p->root.value("name", std::string("?")) : "none"; }
};

// The space after the level stays even when extra is empty, so map lookups must include it, as in
// "RangedSoldier 2 ". The kind key is the same without the level, which lets all levels of a unit
// share one list. A type without a name is written as its number.
TEST(LevelUpdaterKeys, UnitAndKindKeys) {
    struct Case {
        CharacterType type;
        int level;
        const char* extra;
        const char* unit;
        const char* kind;
    } cases[] = {
        {CharacterType::RangedSoldier, 2, "", "RangedSoldier 2 ", "RangedSoldier "},
        {CharacterType::MeleeEnemy, 1, "Boss", "MeleeEnemy 1 Boss", "MeleeEnemy Boss"},
        {CharacterType::Wall, 10, "a b", "Wall 10 a b", "Wall a b"},
        {static_cast<CharacterType>(7), 1, "", "7 1 ", "7 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tools::UnitKey(c.type, c.level, c.extra), c.unit);
        EXPECT_EQ(Tools::KindKey(c.type, c.extra), c.kind);
    }
}

// Level 2 against level 1 gives 1, and the reverse gives -1. A tie also gives -1, so a caller
// cannot look for 0 to find rows of equal level.
TEST(LevelUpSheetRow, CompareNeverSaysEqual) {
    Data::LevelUpSheetRow a, b;
    a.baseObj.level = 2;
    b.baseObj.level = 1;
    EXPECT_EQ(a.CompareTo(b), 1);
    EXPECT_EQ(b.CompareTo(a), -1);
    EXPECT_EQ(a.CompareTo(a), -1);
}

TEST_F(LevelUpManagerTest, DefaultsOfAUnit) {
    LevelUpdater* u = Unit(CharacterType::MeleeSoldier, 1);
    // These are the defaults of a bare component. Units made from the table's templates carry
    // their own values, such as the hp of 10 in the first row.
    EXPECT_EQ(u->attribute.hp, 7);
    EXPECT_EQ(u->attribute.damagePerHit, 1);
    EXPECT_EQ(u->ToString(), "MeleeSoldier 1 ");
    EXPECT_EQ(u->GetTypeString(), "MeleeSoldier ");
    Tools::CharacterAttribute a(3, 4);
    EXPECT_EQ(a.hp, 3);
    EXPECT_EQ(a.damagePerHit, 4);
    EXPECT_EQ(a.weapon, nullptr);
}

TEST_F(LevelUpManagerTest, LoadsTheTableIntoMapsAndRecipes) {
    LevelUpManager& m = LevelUpManager::Instance();
    EXPECT_EQ(&m, &LevelUpManager::Instance());
    // The load message appears because asking for the instance above has already read the table.
    EXPECT_TRUE(Logged("Done _lvDict"));
    ASSERT_EQ(m._sheetData->Table.size(), 6u);
    EXPECT_EQ(m._sheetData->Table[0].baseObj.attribute.hp, 10);
    auto& recipes = Manager::MergeManager::Instance().mergeDict;
    // A recipe key is both unit keys in brackets, joined by a comma, and its value is the
    // bracketed key of the result. The spaces inside the brackets belong to the unit keys.
    EXPECT_EQ(recipes.at("[MeleeSoldier 1 ],[MeleeSoldier 1 ]"), "[MeleeSoldier 2 ]");
    EXPECT_EQ(recipes.at("[MeleeEnemy 1 Boss],[MeleeEnemy 1 Boss]"), "[MeleeEnemy 2 Boss]");  // the first row wins
    // This key does not have the form of a unit key, so mergeDict is not limited to soldiers and
    // enemies.
    EXPECT_EQ(recipes.count("[Item1],[Item2]"), 1u);
    // Six rows name twelve units, but a unit named twice is stored once: three melee, three ranged
    // and two boss keys make 8.
    EXPECT_EQ(m._objDict.size(), 8u);
    EXPECT_EQ(Name(m._objDict.at("RangedSoldier 3 ")), "RangedSoldier_3");
    // Joins the names in list order, so the checks below cover order and repeats as well as
    // content. A missing kind throws from at().
    auto names = [&](const std::string& k) {
        std::string s;
        for (auto& p : m._lvDict.at(k)) s += Name(p) + ";";
        return s;
    };
    // The first row of a kind puts in its base and upper unit, and a later row adds just its upper
    // one: 1 to 2, then 2 to 3, gives 1, 2, 3.
    EXPECT_EQ(names("MeleeSoldier "), "MeleeSoldier_1;MeleeSoldier_2;MeleeSoldier_3;");
    // Rows out of level order and a repeated base key leave lists that only ascending rows keep right.
    EXPECT_EQ(names("RangedSoldier "), "RangedSoldier_2;RangedSoldier_3;RangedSoldier_2;");
    EXPECT_EQ(names("MeleeEnemy Boss"), "Boss_1;Boss_2;MeleeSoldier_3;");
}

TEST_F(LevelUpManagerTest, MergeAnswers) {
    LevelUpManager& m = LevelUpManager::Instance();
    // The two answers are separate: can is what IsCanMerge says, and result is the template
    // MergeTwoSoldier finds. Level 3, unlike types and unlike levels are refused, but a differing
    // extra is not. A true can therefore does not promise a template, and callers must still check
    // for null. The walls have equal keys and are admitted, yet no recipe exists for them.
    struct Case {
        CharacterType t1;
        int l1;
        const char* e1;
        CharacterType t2;
        int l2;
        const char* e2;
        bool can;
        const char* result;
    } cases[] = {
        {CharacterType::MeleeSoldier, 1, "", CharacterType::MeleeSoldier, 1, "", true, "MeleeSoldier_2"},
        {CharacterType::MeleeSoldier, 2, "", CharacterType::MeleeSoldier, 2, "", true, "MeleeSoldier_3"},
        {CharacterType::MeleeSoldier, 3, "", CharacterType::MeleeSoldier, 3, "", false, "none"},
        {CharacterType::MeleeSoldier, 1, "", CharacterType::RangedSoldier, 1, "", false, "none"},
        {CharacterType::MeleeSoldier, 1, "", CharacterType::MeleeSoldier, 2, "", false, "none"},
        {CharacterType::MeleeEnemy, 1, "Boss", CharacterType::MeleeEnemy, 1, "Boss", true, "Boss_2"},
        // Admitted, but no recipe holds two different keys: no template, so no merge.
        {CharacterType::MeleeSoldier, 2, "", CharacterType::MeleeSoldier, 2, "x", true, "none"},
        {CharacterType::Wall, 1, "", CharacterType::Wall, 1, "", true, "none"},
    };
    for (const auto& c : cases) {
        LevelUpdater* a = Unit(c.t1, c.l1, c.e1);
        LevelUpdater* b = Unit(c.t2, c.l2, c.e2);
        EXPECT_EQ(m.IsCanMerge(*a, *b), c.can) << a->ToString() << "+" << b->ToString();
        EXPECT_EQ(Name(m.MergeTwoSoldier(*a, *b)), c.result) << a->ToString() << "+" << b->ToString();
    }
}

TEST_F(LevelUpManagerTest, TemplatesPerLevel) {
    LevelUpManager& m = LevelUpManager::Instance();
    // Only the kind of this unit counts in the lookups; its own level 3 does not limit which level
    // can be asked for.
    LevelUpdater* melee = Unit(CharacterType::MeleeSoldier, 3);
    EXPECT_EQ(Name(m.GetLevelSoldier(*melee, 1)), "MeleeSoldier_1");
    EXPECT_EQ(Name(m.GetLevelSoldier(*melee, 2)), "MeleeSoldier_2");
    // The level is used as a place in the list, not compared with the templates. The ranged list
    // starts with RangedSoldier_2, so asking for level 1 takes the first entry and returns that.
    EXPECT_EQ(Name(m.GetLevelSoldier(*Unit(CharacterType::RangedSoldier, 2), 1)), "RangedSoldier_2");
    // The melee list has three entries, so levels 4 and 0 fall outside it on either side and give
    // null.
    EXPECT_EQ(m.GetLevelSoldier(*melee, 4), nullptr);
    EXPECT_EQ(m.GetLevelSoldier(*melee, 0), nullptr);
    // The extra is part of the kind key, and no list is filed under "MeleeSoldier x", so the
    // answer is null even for level 1.
    EXPECT_EQ(m.GetLevelSoldier(*Unit(CharacterType::MeleeSoldier, 1, "x"), 1), nullptr);
    // The answer is a template that instantiates into the unit.
    engine::GameObject* made = engine::Instantiate(m.GetLevelSoldier(*melee, 2));
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->GetComponent<LevelUpdater>(), nullptr);
    EXPECT_EQ(made->GetComponent<LevelUpdater>()->ToString(), "MeleeSoldier 2 ");
    // The hp of 20 comes from the template, which shows that instantiating replaces the default of
    // 7.
    EXPECT_EQ(made->GetComponent<LevelUpdater>()->attribute.hp, 20);
}

TEST_F(LevelUpManagerTest, BadTablesAreReportedAndMergeNothing) {
    // This folder replaces the root set in SetUp, so the loads below read the broken tables.
    world->set_dataRoot(FixtureDir("army/fixtures/BadSheets"));
    // Each error names the table file and row field, then the unit template and what it lacks.
    const std::pair<const char*, const char*> cases[] = {
        {"Data/NoUpdater", "NoUpdater.json: /Table/0/baseObj: expected a unit template with a LevelUpdater ("},
        {"Data/NoUpdater", "Units/NoUpdater.json: expected a LevelUpdater among the root's components"},
        {"Data/BadLevel", "Units/BadLevel.json: expected an integer at /components/LevelUpdater/level"},
        {"Data/Missing", "Missing.json: /Table/0/baseObj: expected an existing unit template (No template Units/Nowhere"},
        {"Data/Absent", "No data asset Data/Absent"},
    };
    for (auto& [path, text] : cases) {
        log->Clear();
        auto sheet = engine::Resources::Load<Data::LevelUpSheetData>(path);
        // One bad row rejects the whole sheet: the load gives null, not a table with the good rows
        // left in it.
        EXPECT_EQ(sheet, nullptr) << path;
        EXPECT_NE(engine::Resources::lastError().find(text), std::string::npos) << engine::Resources::lastError();
    }
    // Built directly instead of through Instance(), so this manager does its own load against the
    // root set above, where Data/LevelUpSheet is not found.
    LevelUpManager m(nullptr);
    EXPECT_TRUE(m._lvDict.empty());
    EXPECT_TRUE(Logged("no level-up table at Data/LevelUpSheet"));
    LevelUpdater* a = Unit(CharacterType::MeleeSoldier, 1);
    // With the good table this pair gives MeleeSoldier_2. Without a table the maps are empty, and
    // the merge answers null instead of failing.
    EXPECT_EQ(m.MergeTwoSoldier(*a, *a), nullptr);
}

}  // namespace
