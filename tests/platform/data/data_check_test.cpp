// The data checker: it runs every component's rules (base types first, so a collider's rule runs
// for each kind of collider), names the object by its path inside the tree and the field by the
// type that declares it, and runs the level rules after the components' own.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/data/DataCheck.h"
#include "platform/physics/Physics.h"

using namespace engine;

namespace {

class DataCheckTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        RegisterPhysicsTypes(TypeRegistry::Get());
    }
    // Runs the component rules alone, without the level rules. "level.json" is only the label put
    // in front of each problem, and no file is opened. The list is returned by value because the
    // report ends with this call.
    std::vector<DataProblem> Check(GameObject* root) {
        DataReport report("level.json", root);
        CheckComponents(root, report);
        return report.problems();
    }
};

TEST_F(DataCheckTest, ABaseTypesRuleRunsForEveryKindDerivedFromIt) {
    // The "(Clone)" ending is dropped from reported paths, so this object appears as "Level".
    GameObject* level = GameObject::Create("Level(Clone)");
    GameObject* crate = GameObject::Create("Crate", level->transform());
    GameObject* ball = GameObject::Create("Ball", crate->transform());
    // One zero axis is enough to break the size rule. Crate is above Ball in the tree, so its
    // problem is listed first.
    crate->AddComponent<BoxCollider>()->set_size({1, 0, 1});
    ball->AddComponent<SphereCollider>()->set_radius(-2);
    const std::vector<DataProblem> ps = Check(level);
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(ps[0].Line(), "level.json: Level/Crate: BoxCollider.size: must be above 0 and at most 1000 (cap "
                            "Collider::kMaxExtent) (got 0): the size of the volume its contacts are found in");
    EXPECT_EQ(ps[1].object, "Level/Crate/Ball");
    EXPECT_EQ(ps[1].field, "SphereCollider.radius");
    EXPECT_NE(ps[1].message.find("(got -2)"), std::string::npos);
}

TEST_F(DataCheckTest, InactiveObjectsAreCheckedAndTheTreeAboveTheRootIsLeftOut) {
    // Sits above the checked root, so "SceneRoot" must not appear in the reported path.
    GameObject* holder = GameObject::Create("SceneRoot");
    GameObject* level = GameObject::Create("Level(Clone)", holder->transform());
    GameObject* hidden = GameObject::Create("Hidden", level->transform());
    hidden->SetActive(false);
    hidden->AddComponent<CapsuleCollider>()->set_height(5000);
    const std::vector<DataProblem> ps = Check(level);
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].object, "Level/Hidden");
    EXPECT_EQ(ps[0].field, "CapsuleCollider.height");
}

// A global counter, because a level rule is a plain function with no object to keep state in.
int levelRuleRuns = 0;
void CountingLevelRule(GameObject* root, DataReport& report) {
    ++levelRuleRuns;
    report.Add(root, "", "seen by the level rule");
}

TEST_F(DataCheckTest, LevelRulesRunAfterTheComponentsOwnAndAreRegisteredOnce) {
    AddLevelRule(&CountingLevelRule);
    AddLevelRule(&CountingLevelRule);
    // Takes the rule out again when the test ends, also when an ASSERT returns early. Otherwise it
    // would stay registered and run in later tests.
    struct Unregister {
        ~Unregister() { RemoveLevelRule(&CountingLevelRule); }
    } unregister;
    GameObject* level = GameObject::Create("Level");
    level->AddComponent<SphereCollider>()->set_radius(0);
    DataReport report("level.json", level);
    levelRuleRuns = 0;
    CheckLevelTree(level, report);
    EXPECT_EQ(levelRuleRuns, 1);
    // At least two rather than exactly two, which leaves room for problems from other registered
    // level rules. The loop below counts this rule's own message.
    ASSERT_GE(report.problems().size(), 2u);
    EXPECT_EQ(report.problems()[0].field, "SphereCollider.radius");
    size_t seen = 0;
    // Each comparison adds 1 or 0, so seen is the number of matching problems.
    for (auto& p : report.problems()) seen += p.message == "seen by the level rule";
    EXPECT_EQ(seen, 1u);
}

TEST(DataProblemLine, LeavesOutEmptyParts) {
    EXPECT_EQ((DataProblem{"a.json", "Level/Door", "SelecDoor.leftDoor", "not set"}).Line(), "a.json: Level/Door: SelecDoor.leftDoor: not set");
    EXPECT_EQ((DataProblem{"a.json", "", "", "expected valid JSON"}).Line(), "a.json: expected valid JSON");
    // The file is the one part that is not simply left out: when empty, "(no file)" takes its
    // place.
    EXPECT_EQ((DataProblem{"", "", "", "no file"}).Line(), "(no file): no file");
}

}  // namespace
