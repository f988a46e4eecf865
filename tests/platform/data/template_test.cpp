/*
 * Tests how object trees come to life, either from JSON templates or as clones of live objects. A
 * template is loaded or parsed first and instantiated afterwards, and the tests then look at
 * names, poses, component fields and references. Lifecycle callbacks leave their mark in the
 * shared Calls() list, failures in the world's log and in Resources::lastError(), so tests clear
 * or count these around the step they examine. Bad input is table-driven: one parameterised test
 * goes through kBadCases and expects a null result, a single error and an untouched world.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/data/DataTestTypes.h"

using namespace engine;
using namespace datatest;

namespace {

class TemplateTest : public testing_support::TestWorld {
protected:
    // The base SetUp has to come first because the lines below use its world. Layer 8 gets its
    // name here so that a template can name the layer and the tests can compare the number.
    // Calls() is shared between tests, so entries from an earlier one must go before the order of
    // callbacks is compared.
    void SetUp() override {
        TestWorld::SetUp();
        RegisterDataTestTypes();
        world->set_dataRoot(FixtureDir("platform/data/fixtures"));
        world->SetLayerName(8, "Soldier");
        Calls().clear();
    }
    Prefab Load(const std::string& path) { return Resources::Load<Template>(path); }
    // Adds 1 for an Error line and 0 for any other, over everything logged since the log was last
    // cleared. A test that wants the errors of one step alone has to clear the log before it.
    size_t ErrorCount() const {
        size_t n = 0;
        for (auto& l : log->lines) n += l.type == LogType::Error;
        return n;
    }
};

TEST_F(TemplateTest, SoldierBuildsWithFieldsRefsAssetsAndTemplates) {
    // With no position given, the root keeps the template's own placement, and its name gains
    // "(Clone)".
    GameObject* go = Instantiate(Load("Units/Soldier"));
    ASSERT_NE(go, nullptr) << Resources::lastError();
    EXPECT_EQ(go->name(), "Soldier(Clone)");
    EXPECT_EQ(go->tag(), "Player");
    EXPECT_EQ(go->layer(), 8);
    auto* u = go->GetComponent<DtUnit>();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->level, 1);
    EXPECT_EQ(u->kind, DtKind::Archer);
    EXPECT_EQ(u->attribute.hp, 7);
    EXPECT_FLOAT_EQ(u->attribute.speed, 1.0f);  // untouched record fields keep their defaults
    EXPECT_FLOAT_EQ(u->center.y, 0.8f);
    EXPECT_FLOAT_EQ(u->tint.r, 1.0f);
    // An alpha of 128 on the 0 to 255 scale becomes about 0.502, so the comparison needs a
    // tolerance instead of exact equality.
    EXPECT_NEAR(u->tint.a, 128 / 255.0f, 1e-3);
    EXPECT_EQ(u->values, (std::vector<int>{1, 2, 3}));

    Transform* model = go->transform()->Find("Model");
    // These are ASSERTs because the lines below dereference the pointers; an EXPECT would carry on
    // and crash on null.
    ASSERT_NE(model, nullptr);
    Transform* gun = go->transform()->Find("Model/Gun");
    ASSERT_NE(gun, nullptr);
    EXPECT_FLOAT_EQ(model->localPosition().y, 1.0f);
    // The gun is inactive in the template, yet Find still reaches it by path. Later tests rely on
    // this starting state to show that an override switches it on.
    EXPECT_FALSE(gun->gameObject()->activeSelf());
    // References point into this instance.
    EXPECT_EQ(u->body.get(), model->gameObject());
    EXPECT_EQ(u->part.get(), model->gameObject()->GetComponent<DtPart>());
    ASSERT_EQ(u->parts.size(), 2u);
    EXPECT_EQ(u->parts[0].get(), model->gameObject()->GetComponent<DtPart>());
    EXPECT_EQ(u->parts[1].get(), gun->gameObject()->GetComponent<DtPart>());  // a plain ref finds the component
    EXPECT_TRUE(u->bodyBoundAtAwake);
    // The event was filled from the template. One Invoke has to leave this instance's Model part
    // with 2 hits, which proves the calls are bound to the built object.
    u->onHit.Invoke();
    EXPECT_EQ(model->gameObject()->GetComponent<DtPart>()->hits, 2);
    // Assets and template references by path.
    ASSERT_NE(u->stats, nullptr);
    EXPECT_EQ(u->stats->title, "Heavy");
    ASSERT_NE(u->shot, nullptr);
    EXPECT_EQ(u->shot->assetPath, "Units/Bullet");
    // The template reference held in a field can itself be instantiated. Asking for DtPart returns
    // that component of the new root, the given position is applied, and the scale of 0.5 still
    // comes from the template.
    DtPart* bullet = Instantiate<DtPart>(u->shot, Vector3(0, 0, 5), Quaternion::identity());
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->gameObject()->name(), "Bullet(Clone)");
    EXPECT_FLOAT_EQ(bullet->transform()->position().z, 5.0f);
    EXPECT_FLOAT_EQ(bullet->transform()->localScale().x, 0.5f);
    EXPECT_EQ(ErrorCount(), 0u);
}

// A template is shared, but the objects built from it are not. If references were resolved once
// and stored with the template, b's body would point into a's tree.
TEST_F(TemplateTest, TwoInstancesGetTheirOwnReferences) {
    Prefab t = Load("Units/Soldier");
    GameObject* a = Instantiate(t);
    GameObject* b = Instantiate(t);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetComponent<DtUnit>()->body.get(), a->transform()->Find("Model")->gameObject());
    EXPECT_EQ(b->GetComponent<DtUnit>()->body.get(), b->transform()->Find("Model")->gameObject());
    // Loading the same path again must return the same template object, so pointers are compared
    // and not contents.
    EXPECT_EQ(Load("Units/Soldier").get(), t.get());  // cached
}

// Pins the callback order: Awake runs through the active tree before the first OnEnable, parent
// ahead of child. A component may therefore rely in OnEnable on its whole active tree having been
// woken.
TEST_F(TemplateTest, AwakeAndEnableRunTreeWideAfterTheTreeIsBuilt) {
    GameObject* parent = GameObject::Create("Level");
    GameObject* go = Instantiate(Load("Units/Soldier"), parent->transform());
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->transform()->parent(), parent->transform());
    // The inactive gun gets nothing yet.
    std::vector<std::string> want = {"Soldier(Clone).DtUnit.Awake", "Model.DtPart.Awake", "Soldier(Clone).DtUnit.OnEnable",
                                     "Model.DtPart.OnEnable"};
    EXPECT_EQ(Calls(), want);
    StepFrames(1);
    // Four entries came from Instantiate and two more appear during the first frame, the root's
    // Start being the first of them. Start must not run inside Instantiate, or the comparison
    // above would already have failed.
    EXPECT_EQ(Calls().size(), 6u);
    EXPECT_EQ(Calls()[4], "Soldier(Clone).DtUnit.Start");
}

// Squad holds an anchor and two instances of the Soldier template, at child indexes 0, 1 and 2.
// The two soldiers are overridden differently, so each value below shows either that an override
// landed on the right one or that it did not leak to the other.
TEST_F(TemplateTest, NestedInstancesWithOverridesBuildTheExpectedTree) {
    GameObject* go = Instantiate(Load("Units/Squad"));
    ASSERT_NE(go, nullptr) << Resources::lastError();
    EXPECT_EQ(go->name(), "Squad(Clone)");
    ASSERT_EQ(go->transform()->childCount(), 3);
    GameObject* anchor = go->transform()->GetChild(0)->gameObject();
    GameObject* left = go->transform()->GetChild(1)->gameObject();
    GameObject* right = go->transform()->GetChild(2)->gameObject();
    EXPECT_EQ(left->name(), "Left");
    EXPECT_EQ(right->name(), "Soldier");  // the instanced template's own name, no "(Clone)" inside
    EXPECT_EQ(left->tag(), "Player");
    EXPECT_FLOAT_EQ(left->transform()->localPosition().x, -1.0f);
    EXPECT_NEAR(right->transform()->localEulerAngles().y, 90.0f, 1e-3);

    // The outer file's refs reach its own objects, including an instance root by its outer id.
    auto* squad = go->GetComponent<DtUnit>();
    EXPECT_EQ(squad->body.get(), left);
    EXPECT_EQ(squad->part.get(), anchor->GetComponent<DtPart>());

    // Overrides by #id, by "." and by child path; the rest keeps the template's values.
    auto* lu = left->GetComponent<DtUnit>();
    EXPECT_EQ(lu->level, 3);
    EXPECT_EQ(lu->body.get(), anchor);  // override ref resolves in the outer file
    EXPECT_EQ(lu->kind, DtKind::Archer);
    // No override touches this field, so it keeps pointing at the Model inside its own soldier,
    // although body beside it was redirected to the anchor.
    EXPECT_EQ(lu->part.get(), left->transform()->Find("Model")->gameObject()->GetComponent<DtPart>());
    EXPECT_FLOAT_EQ(left->transform()->Find("Model")->gameObject()->GetComponent<DtPart>()->weight, 5.0f);

    auto* ru = right->GetComponent<DtUnit>();
    EXPECT_EQ(ru->level, 1);
    EXPECT_EQ(ru->body.get(), right->transform()->Find("Model")->gameObject());
    EXPECT_FLOAT_EQ(right->transform()->Find("Model")->gameObject()->GetComponent<DtPart>()->weight, 7.0f);
    GameObject* rgun = right->transform()->Find("Model/Gun")->gameObject();
    // The template has the gun inactive, so being active here is the work of an override on the
    // right soldier. The check on the left one further down shows that the shared template was not
    // changed by it.
    EXPECT_TRUE(rgun->activeInHierarchy());
    EXPECT_FLOAT_EQ(rgun->GetComponent<DtPart>()->weight, 2.0f);
    EXPECT_FALSE(left->transform()->Find("Model/Gun")->gameObject()->activeSelf());
}

TEST_F(TemplateTest, OverridesReachThroughTwoLevelsOfInstances) {
    GameObject* go = Instantiate(Load("Units/Platoon"));
    ASSERT_NE(go, nullptr) << Resources::lastError();
    EXPECT_EQ(go->name(), "Platoon(Clone)");
    // The same part weighs 5 when Squad is built alone, so the outermost file's 42 has to win over
    // the middle file's value. The level stays 3 because Platoon leaves that override of Squad in
    // force.
    EXPECT_FLOAT_EQ(go->transform()->Find("Left/Model")->gameObject()->GetComponent<DtPart>()->weight, 42.0f);
    EXPECT_EQ(go->transform()->Find("Left")->gameObject()->GetComponent<DtUnit>()->level, 3);
}

TEST_F(TemplateTest, AnOverrideCanSwapTheTemplateOfANestedInstance) {
    GameObject* go = Instantiate(Load("Units/SwapSquad"));
    ASSERT_NE(go, nullptr) << Resources::lastError();
    GameObject* left = go->transform()->Find("Left")->gameObject();
    // Built from the swapped-in template, keeping the instancing file's name and pose for it.
    EXPECT_EQ(left->tag(), "Player");
    EXPECT_FLOAT_EQ(left->transform()->localPosition().x, -1.0f);
    // Soldier has a gun under Model, so its absence is the sign that another template was built
    // here and not Soldier with altered values.
    EXPECT_EQ(left->transform()->Find("Model/Gun"), nullptr);
    auto* lu = left->GetComponent<DtUnit>();
    ASSERT_NE(lu, nullptr);
    // The middle file's overrides land on the swapped object, and so do the outer file's own.
    EXPECT_EQ(lu->level, 3);
    EXPECT_EQ(lu->body.get(), go->transform()->Find("Anchor")->gameObject());
    EXPECT_FLOAT_EQ(left->transform()->Find("Model")->gameObject()->GetComponent<DtPart>()->weight, 5.0f);
    // Cannon shows a value that differs from Soldier's Archer, while level, body and weight above
    // are the same as in a plain Squad. A swap replaces the source of the instance but not the
    // overrides written for it.
    EXPECT_EQ(lu->kind, DtKind::Cannon);
    // The middle file's references to it reach the swapped object; the other instance is untouched.
    EXPECT_EQ(go->GetComponent<DtUnit>()->body.get(), left);
    EXPECT_NE(go->transform()->Find("Soldier/Model/Gun"), nullptr);
    EXPECT_EQ(ErrorCount(), 0u);
}

// ---- bad data --------------------------------------------------------------------------------------

struct BadCase {
    // Also becomes the test's name once the characters a name can't hold are replaced, so two rows
    // must not become equal after that.
    const char* what;
    // Parsed under the path Bad/Case, without any file of that name being read. It has to be
    // well-formed JSON, as the faults are meant to surface when the template is built.
    const char* json;
    // Not always Bad/Case.json: a fault inside an instanced file must be reported against that
    // file.
    const char* file;  // expected in the message
    const char* path;  // expected in the message
    // A fragment of the message and not the whole of it, so wording around it can change freely.
    const char* expected;
};

// Some rows hinge on their numbers. 4294967396 is 2^32 + 100, so cutting it to 32 bits would
// quietly give level 100; -2147483649 is one below the smallest int and would wrap to the largest.
// In the row that swaps #left to Bullet, Squad's own override of #body loses its target, so the
// error names Units/Squad.json and /children/1, the left soldier's place there, although the swap
// is written in Bad/Case. In the cycle row CycleA leads to CycleB, and the instance key in CycleB
// that closes the loop is blamed.
const BadCase kBadCases[] = {
    {"unknown type", R"({"components": [{"component": "Nope"}]})", "Bad/Case.json", "/components/0/component", "unknown type \"Nope\""},
    {"unknown field", R"({"components": [{"component": "DtPart", "mass": 1}]})", "Bad/Case.json", "/components/0/mass",
     "unknown field \"mass\""},
    {"wrong kind of value", R"({"components": [{"component": "DtUnit", "level": "high"}]})", "Bad/Case.json",
     "/components/0/level", "expected an integer"},
    {"integer beyond int", R"({"components": [{"component": "DtUnit", "level": 4294967396}]})", "Bad/Case.json",
     "/components/0/level", "an integer from -2147483648 to 2147483647 (4294967396 is out of range)"},
    {"integer below int", R"({"components": [{"component": "DtUnit", "level": -2147483649}]})", "Bad/Case.json",
     "/components/0/level", "an integer from -2147483648 to 2147483647"},
    {"enum value that is no member", R"({"components": [{"component": "DtUnit", "kind": 99}]})", "Bad/Case.json",
     "/components/0/kind", "Melee = 0, Archer = 1, Cannon = 2"},
    {"bad enum member", R"({"components": [{"component": "DtUnit", "kind": "Wizard"}]})", "Bad/Case.json",
     "/components/0/kind", "a member of DtKind (Melee = 0, Archer = 1, Cannon = 2)"},
    {"bad vector", R"({"components": [{"component": "DtUnit", "center": [1, 2]}]})", "Bad/Case.json",
     "/components/0/center", "3 numbers"},
    {"bad record field", R"({"components": [{"component": "DtUnit", "attribute": {"mana": 1}}]})", "Bad/Case.json",
     "/components/0/attribute/mana", "unknown field \"mana\""},
    {"dangling reference", R"({"components": [{"component": "DtUnit", "body": {"ref": "#ghost"}}]})", "Bad/Case.json",
     "/components/0/body", "dangling reference"},
    {"dangling ref in list", R"({"id": "me", "components": [{"component": "DtUnit", "parts": [{"ref": "#me", "component": "DtPart"}]}]})",
     "Bad/Case.json", "/components/0/parts/0", "dangling reference"},
    {"wrong component in ref", R"({"id": "me", "components": [{"component": "DtPart"}, {"component": "DtUnit", "part": {"ref": "#me", "component": "DtUnit"}}]})",
     "Bad/Case.json", "/components/1/part", "reference to a DtPart"},
    {"missing template", R"({"children": [{"instance": "Units/Nope"}]})", "Bad/Case.json", "/children/0/instance",
     "an existing template"},
    {"missing template field", R"({"components": [{"component": "DtUnit", "shot": {"template": "Units/Nope"}}]})",
     "Bad/Case.json", "/components/0/shot", "an existing template"},
    {"missing asset", R"({"components": [{"component": "DtUnit", "stats": {"asset": "Data/Nope"}}]})", "Bad/Case.json",
     "/components/0/stats", "an existing asset"},
    {"unknown layer", R"({"layer": "Sky"})", "Bad/Case.json", "/layer", "unknown layer \"Sky\""},
    {"unknown object key", R"({"children": [{"nmae": "x"}]})", "Bad/Case.json", "/children/0/nmae", "unknown key"},
    {"duplicate id", R"({"id": "a", "children": [{"id": "a"}]})", "Bad/Case.json", "/children/0/id", "used twice"},
    {"override of a missing child", R"({"children": [{"instance": "Units/Bullet", "overrides": {"Barrel": {"DtPart": {"weight": 1}}}}]})",
     "Bad/Case.json", "/children/0/overrides/Barrel", "no child \"Barrel\""},
    {"override of a missing component", R"({"children": [{"instance": "Units/Bullet", "overrides": {".": {"DtUnit": {"level": 1}}}}]})",
     "Bad/Case.json", "/children/0/overrides/./DtUnit", "a component DtUnit"},
    {"same field overridden twice", R"({"children": [{"instance": "Units/Soldier", "overrides": {"Model": {"DtPart": {"weight": 1}}, "#body": {"DtPart": {"weight": 2}}}}]})",
     "Bad/Case.json", "/weight", "overridden once"},
    {"error inside an instanced file", R"({"children": [{"instance": "Bad/BadField"}]})", "Bad/BadField.json",
     "/components/0/weight", "expected a number"},
    {"template cycle", R"({"children": [{"instance": "Bad/CycleA"}]})", "Bad/CycleB.json", "/children/0/instance", "cycle"},
    {"self instance", R"({"children": [{"instance": "Bad/Case"}]})", "Bad/Case.json", "/children/0/instance", "an existing template"},
    {"broken instanced file", R"({"children": [{"instance": "Bad/Broken"}]})", "Bad/Broken.json", "/children/0/instance",
     "valid JSON"},
    {"bad event call", R"({"components": [{"component": "DtUnit", "onHit": [{"method": "Hit"}]}]})", "Bad/Case.json",
     "/components/0/onHit/0", "a call"},
    {"swap of an object that is no instance", R"({"children": [{"instance": "Units/Squad", "overrides": {"#anchor": {"instance": "Units/Captain"}}}]})",
     "Bad/Case.json", "/children/0/overrides/#anchor/instance", "a nested instance in Units/Squad"},
    {"swap by child path", R"({"children": [{"instance": "Units/Squad", "overrides": {"Left": {"instance": "Units/Captain"}}}]})",
     "Bad/Case.json", "/children/0/overrides/Left/instance", "an #id key"},
    {"swap to a missing template", R"({"children": [{"instance": "Units/Squad", "overrides": {"#left": {"instance": "Units/Nope"}}}]})",
     "Bad/Case.json", "/children/0/overrides/#left/instance", "an existing template for the swap"},
    {"swap that drops an id the middle file overrides", R"({"children": [{"instance": "Units/Squad", "overrides": {"#left": {"instance": "Units/Bullet"}}}]})",
     "Units/Squad.json", "/children/1/overrides/#body", "no object \"#body\""},
    {"children not a list", R"({"children": {"a": 1}})", "Bad/Case.json", "/children", "a list of child objects"},
};

// Takes its world and helpers from TemplateTest and adds the table row as parameter, so SetUp runs
// afresh for each row.
class TemplateBadData : public TemplateTest, public ::testing::WithParamInterface<BadCase> {};

// Parsing must succeed, which places the detection in Instantiate. From there the build is all or
// nothing: no new root, no child under the given parent and no callback, however deep in the tree
// the fault lies.
TEST_P(TemplateBadData, ReportsFileAndPathAndMakesNothing) {
    const BadCase& c = GetParam();
    std::string err;
    auto t = Template::Parse(c.json, "Bad/Case", "Bad/Case.json", err);
    ASSERT_NE(t, nullptr) << err;
    GameObject* level = GameObject::Create("Level");
    // Counted after Level exists and compared after the failure, so a half-built object left at
    // the top of the world would show as one root too many.
    size_t roots = world->roots().size();
    // Cleared right before the call so that the single error counted below can come from nowhere
    // else.
    log->Clear();
    GameObject* go = Instantiate(*t, level->transform());
    EXPECT_EQ(go, nullptr);
    EXPECT_EQ(world->roots().size(), roots);
    EXPECT_EQ(level->transform()->childCount(), 0);
    // The message after << is evaluated when the check fails, and then the list has an entry, so
    // front() is never called on an empty list.
    EXPECT_TRUE(Calls().empty()) << Calls().front();
    // An ASSERT because back() on the next line needs at least one line in the log. Exactly one
    // error is wanted: a fault in a nested file must not be reported again by each file around it.
    ASSERT_EQ(ErrorCount(), 1u);
    const std::string& msg = log->lines.back().message;
    EXPECT_EQ(Resources::lastError(), msg);
    EXPECT_NE(msg.find(c.file), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.path), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.expected), std::string::npos) << msg;
}

// Test names may hold letters, digits and underscores, so "children not a list" becomes
// "children_not_a_list". The cast to unsigned char is needed because isalnum is undefined for
// negative values other than EOF.
INSTANTIATE_TEST_SUITE_P(Cases, TemplateBadData, ::testing::ValuesIn(kBadCases), [](const auto& info) {
    std::string n = info.param.what;
    for (char& ch : n)
        if (!isalnum((unsigned char)ch)) ch = '_';
    return n;
});

// A missing file, a file that does not parse, a path that climbs out of the data folder and a null
// template are all refused with a null result. Four refusals must add up to four errors, and no
// object may be left behind.
TEST_F(TemplateTest, MissingOrBrokenTemplateFilesFailToLoad) {
    EXPECT_EQ(Load("Units/Nope"), nullptr);
    EXPECT_NE(Resources::lastError().find("Units/Nope.json"), std::string::npos) << Resources::lastError();
    EXPECT_EQ(Load("Bad/Broken"), nullptr);
    EXPECT_NE(Resources::lastError().find("Bad/Broken.json"), std::string::npos);
    EXPECT_EQ(Load("../secrets"), nullptr);
    EXPECT_EQ(Instantiate(Prefab()), nullptr);
    EXPECT_EQ(ErrorCount(), 4u);
    EXPECT_TRUE(world->roots().empty());
}

// ---- live clones -----------------------------------------------------------------------------------

TEST_F(TemplateTest, LiveCloneCopiesCurrentValuesAndRemapsInnerRefs) {
    // Lives outside the cloned tree. References to it must survive the clone unchanged, while
    // references to Body have to move over to the copied Body.
    GameObject* outside = GameObject::Create("Outside");
    outside->AddComponent<DtPart>();
    GameObject* src = GameObject::Create("Unit");
    src->set_tag("Enemy");
    src->set_layer(8);
    src->transform()->set_localPosition(Vector3(1, 2, 3));
    GameObject* body = GameObject::Create("Body", src->transform());
    auto* bodyPart = body->AddComponent<DtPart>();
    GameObject* hidden = GameObject::Create("Hidden", src->transform());
    hidden->AddComponent<DtPart>();
    hidden->SetActive(false);
    auto* u = src->AddComponent<DtUnit>();
    u->level = 9;
    u->attribute.hp = 33;
    u->body = body;
    u->part = outside->GetComponent<DtPart>();
    // One list holds an inner and an outer reference, so remapping has to be decided per element
    // and not for the list as a whole.
    u->parts = {bodyPart, outside->GetComponent<DtPart>()};
    // A persistent call is data of the component and gets cloned, with its target remapped like
    // any other reference. The listener added below is run-time state and must stay with the
    // source.
    u->onHit.persistentCalls.push_back({Ref<Object>(bodyPart), "Hit", Arg(1), true});
    int heard = 0;
    u->onHit.AddListener([&heard] { ++heard; });
    u->StartCoroutine(u->Loop());
    u->Invoke("Tick", 0.5f);
    bodyPart->set_enabled(false);
    // Gives the source time to start and its routine to advance before the clone is taken.
    // Clearing Calls() afterwards leaves just the clone's callbacks for the comparison further
    // down.
    StepFrames(2);
    Calls().clear();
    int srcTicks = u->ticks;

    GameObject* copy = Instantiate(src);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Unit(Clone)");
    EXPECT_EQ(copy->tag(), "Enemy");
    EXPECT_EQ(copy->layer(), 8);
    EXPECT_EQ(copy->transform()->localPosition(), Vector3(1, 2, 3));
    ASSERT_EQ(copy->transform()->childCount(), 2);
    GameObject* cbody = copy->transform()->GetChild(0)->gameObject();
    GameObject* chidden = copy->transform()->GetChild(1)->gameObject();
    EXPECT_EQ(cbody->name(), "Body");
    EXPECT_FALSE(chidden->activeSelf());
    auto* cu = copy->GetComponent<DtUnit>();
    ASSERT_NE(cu, nullptr);
    EXPECT_NE(cu, u);
    EXPECT_EQ(cu->level, 9);
    EXPECT_EQ(cu->attribute.hp, 33);
    EXPECT_EQ(cu->body.get(), cbody);                                  // inner: remapped
    EXPECT_EQ(cu->part.get(), outside->GetComponent<DtPart>());        // outer: kept
    ASSERT_EQ(cu->parts.size(), 2u);
    EXPECT_EQ(cu->parts[0].get(), cbody->GetComponent<DtPart>());
    EXPECT_EQ(cu->parts[1].get(), outside->GetComponent<DtPart>());
    EXPECT_FALSE(cbody->GetComponent<DtPart>()->enabled());
    EXPECT_TRUE(cu->bodyBoundAtAwake);
    // Run-time state stays behind: no routine, no delayed call, no listener, no plain members.
    EXPECT_EQ(cu->ticks, 0);
    EXPECT_FALSE(cu->IsInvoking("Tick"));
    // The delayed call is still pending on the source, which shows that the copy lacks it because
    // it was not copied and not because it had already fired.
    EXPECT_TRUE(u->IsInvoking("Tick"));
    EXPECT_EQ(cu->onHit.runtimeListenerCount(), 0u);
    ASSERT_EQ(cu->onHit.persistentCalls.size(), 1u);
    EXPECT_EQ(cu->onHit.persistentCalls[0].target.get(), cbody->GetComponent<DtPart>());
    // Invoked on the copy, the event runs Hit with the argument 1 on the copied part alone. The
    // source's part stays at 0 and the source's listener hears nothing.
    cu->onHit.Invoke();
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(cbody->GetComponent<DtPart>()->hits, 1);
    EXPECT_EQ(bodyPart->hits, 0);
    // A new object: Awake and OnEnable now (the disabled part only wakes), Start on the next frame.
    std::vector<std::string> want = {"Unit(Clone).DtUnit.Awake", "Body.DtPart.Awake", "Unit(Clone).DtUnit.OnEnable"};
    // The copied Body part is disabled, so it has an Awake but no OnEnable, and Hidden is inactive
    // and does not appear at all.
    EXPECT_EQ(Calls(), want);
    StepFrames(1);
    EXPECT_EQ(Calls().back(), "Unit(Clone).DtUnit.Start");
    EXPECT_EQ(cu->ticks, 0);
    // The source's routine must keep running after being cloned, whereas the copy's ticks stay at
    // 0 over the same frame.
    EXPECT_GT(u->ticks, srcTicks);
}

TEST_F(TemplateTest, CloneOfAComponentReturnsItsCopyAndKeepsTheWorldPose) {
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->set_position(Vector3(10, 0, 0));
    GameObject* src = GameObject::Create("Src");
    GameObject* child = GameObject::Create("Child", src->transform());
    auto* part = child->AddComponent<DtPart>();
    part->weight = 4;
    // The position is meant in world space even though a parent is given. With the parent at x =
    // 10, world x = 0 has to be stored as local x = -10.
    DtPart* cp = Instantiate(part, Vector3(0, 0, 2), Quaternion::identity(), parent->transform());
    ASSERT_NE(cp, nullptr);
    EXPECT_NE(cp, part);
    EXPECT_FLOAT_EQ(cp->weight, 4.0f);
    // The whole object of the component is cloned: here the child alone, placed in world space.
    EXPECT_EQ(cp->gameObject()->name(), "Child(Clone)");
    EXPECT_EQ(cp->transform()->parent(), parent->transform());
    EXPECT_NEAR(cp->transform()->position().z, 2.0f, 1e-5);
    EXPECT_NEAR(cp->transform()->localPosition().x, -10.0f, 1e-5);
}

// The copy becomes a child of the object being copied. Src therefore ends with A and the copy,
// while the copy holds just its own A; a walk that picked up the new child on its way would copy
// it again.
TEST_F(TemplateTest, CloningIntoItselfCopiesTheOriginalTreeOnly) {
    GameObject* src = GameObject::Create("Src");
    GameObject::Create("A", src->transform());
    GameObject* copy = Instantiate(src, src->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(src->transform()->childCount(), 2);
    EXPECT_EQ(copy->transform()->childCount(), 1);
}

TEST_F(TemplateTest, CloneOfATemplateInstanceKeepsItsRefsInside) {
    GameObject* a = Instantiate(Load("Units/Soldier"));
    ASSERT_NE(a, nullptr);
    GameObject* b = Instantiate(a);
    ASSERT_NE(b, nullptr);
    // The suffix is added to the name as it stands, so cloning a clone repeats it.
    EXPECT_EQ(b->name(), "Soldier(Clone)(Clone)");
    auto* bu = b->GetComponent<DtUnit>();
    EXPECT_EQ(bu->body.get(), b->transform()->Find("Model")->gameObject());
    EXPECT_EQ(bu->parts[1].get(), b->transform()->Find("Model/Gun")->gameObject()->GetComponent<DtPart>());
    // Assets and template references are shared, not duplicated: both soldiers hold the same
    // pointers, unlike the references to objects inside the tree.
    EXPECT_EQ(bu->stats, a->GetComponent<DtUnit>()->stats);
    EXPECT_EQ(bu->shot, a->GetComponent<DtUnit>()->shot);
}

}  // namespace
