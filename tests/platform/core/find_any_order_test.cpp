// The world's per-class lists answer what the scene walk answers, in any order, through every
// change the walk sees: activation, destruction, construction, subclasses and removed components.
#include <algorithm>
#include <vector>

#include "TestWorld.h"
#include "platform/core/World.h"

using namespace engine;

namespace {

struct Unit : Component {};
struct Boss : Unit {};
struct Other : Component {};

class FindAnyOrderTest : public testing_support::TestWorld {
protected:
    template <class T>
    static std::vector<T*> Sorted(std::vector<T*> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    // Both queries, both ways of counting inactive objects, and the single-object forms.
    template <class T>
    void ExpectSameAsTheWalk(const char* when) {
        for (bool inactive : {false, true}) {
            const auto walk = Sorted(world->FindObjectsOfType<T>(inactive));
            EXPECT_EQ(Sorted(world->FindObjectsOfTypeAnyOrder<T>(inactive)), walk) << when << " inactive " << inactive;
            T* one = world->FindObjectOfTypeAnyOrder<T>(inactive);
            EXPECT_EQ(one != nullptr, !walk.empty()) << when;
            if (one) {
                EXPECT_TRUE(std::binary_search(walk.begin(), walk.end(), one)) << when;
            }
        }
    }
    void ExpectAll(const char* when) {
        ExpectSameAsTheWalk<Unit>(when);
        ExpectSameAsTheWalk<Boss>(when);
        ExpectSameAsTheWalk<Other>(when);
        ExpectSameAsTheWalk<Component>(when);
    }
};

TEST_F(FindAnyOrderTest, AnswersAsTheSceneWalkDoesThroughEveryChange) {
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A", root->transform());
    GameObject* b = GameObject::Create("B", a->transform());
    GameObject* c = GameObject::Create("C");
    a->AddComponent<Unit>();
    b->AddComponent<Boss>();
    b->AddComponent<Other>();
    Unit* off = c->AddComponent<Unit>();
    c->AddComponent<Boss>();
    ExpectAll("made");

    off->set_enabled(false);  // a disabled component is still found
    a->SetActive(false);      // a whole inactive subtree is not, unless asked for
    ExpectAll("disabled and deactivated");

    a->SetActive(true);
    b->transform()->SetParent(c->transform());
    ExpectAll("reparented");

    Destroy(c);  // still there until the frame ends, but not found (nor its children)
    ExpectAll("destroy requested");
    StepFrames(1);
    ExpectAll("destroyed");

    GameObject* built = GameObject::CreateUnderConstruction("Built", nullptr);
    GameObject* inner = GameObject::CreateUnderConstruction("Inner", built->transform());
    inner->AddComponent<Boss>();
    ExpectAll("under construction");
    world->FinishConstruction(built);
    ExpectAll("constructed");

    Destroy(inner->GetComponent<Boss>());
    ExpectAll("component destroy requested");
    StepFrames(1);
    ExpectAll("component destroyed");
    world->DestroyImmediate(root);
    ExpectAll("destroyed at once");
    EXPECT_TRUE(world->FindObjectsOfTypeAnyOrder<Unit>().empty());
}

TEST_F(FindAnyOrderTest, ManyObjectsComeAndGoWithoutLosingAny) {
    for (int round = 0; round < 5; ++round) {
        GameObject* parent = nullptr;
        for (int i = 0; i < 40; ++i) {
            GameObject* go = GameObject::Create("U", i % 3 && parent ? parent->transform() : nullptr);
            if (i % 2) go->AddComponent<Boss>();
            else go->AddComponent<Unit>();
            parent = go;
        }
        // Every third root goes, taking its children along.
        const std::vector<GameObject*> roots = world->roots();
        for (size_t i = 0; i < roots.size(); i += 3) world->DestroyImmediate(roots[i]);
        ExpectSameAsTheWalk<Unit>("churn");
        ExpectSameAsTheWalk<Boss>("churn");
    }
    EXPECT_FALSE(world->FindObjectsOfTypeAnyOrder<Unit>().empty());
}

}  // namespace
