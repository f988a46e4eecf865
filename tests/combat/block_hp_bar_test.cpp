// The wall's block health bar: number and blocks after hits, its fade in and out, and a new level.
#include <gtest/gtest.h>

#include "support/GameWorld.h"
#include "combat/BlockHPBar.h"
#include "combat/HealthObject.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"
#include "ui/LevelPanels.h"

using namespace engine;
using Scripts::TamskGameKit::Tools::BlockHPBar;
using Scripts::TamskGameKit::Tools::HealthObject;

namespace {

// The helpers build a bar and a wall from bare objects, so most tests need no panel or template. A
// test binds the two with BindInit and then acts on the wall alone; the bar must follow through
// the wall's damage event.
class BlockHPBarTest : public testing_support::GameWorld {
protected:
    // A bar of `blocks` filled images with a number and a canvas group, hidden as the panel holds it.
    BlockHPBar* Bar(int blocks) {
        auto* go = GameObject::Create("Bar");
        go->AddComponent<CanvasGroup>();
        auto* bar = go->AddComponent<BlockHPBar>();
        bar->text = GameObject::Create("Text", go->transform())->AddComponent<Text>();
        for (int i = 0; i < blocks; ++i)
            bar->blockList.emplace_back(GameObject::Create("Block", go->transform())->AddComponent<Image>());
        // The bar is switched off last, once its parts are in place, so a test can see BindInit
        // switch it on.
        go->SetActive(false);
        return bar;
    }
    HealthObject* Wall(int maxHp) {
        auto* h = GameObject::Create("Wall")->AddComponent<HealthObject>();
        h->SetHealthStatu(maxHp, maxHp);
        return h;
    }
    // Turns the blocks into text, '#' for full, '.' for empty and '?' for anything between. A
    // half-filled block therefore never matches an expected string.
    static std::string Fills(BlockHPBar* bar) {
        std::string s;
        for (auto& b : bar->blockList) s += b->fillAmount() >= 1.0f ? '#' : (b->fillAmount() <= 0.0f ? '.' : '?');
        return s;
    }
};

TEST_F(BlockHPBarTest, HitsShowTheNumberAndEmptyTheBlocksAboveIt) {
    // The rows fit one rule: a block stands for a tenth of the health whatever the number of
    // blocks, and a started tenth stays lit. 75 of 100 gives 7.5 and lights 8; 1 of 100 still
    // lights 1. With five blocks, 50 of 100 asks for 5 and all stay lit, while 39 gives 3.9 and
    // lights 4.
    struct Case {
        int blocks, maxHp;
        std::vector<int> hits;
        const char* number;
        const char* fills;
    } cases[] = {
        {10, 100, {25}, "75", "########.."},
        {10, 100, {25, 5}, "70", "#######..."},
        {10, 100, {99}, "1", "#........."},
        {5, 100, {50}, "50", "#####"},  // five blocks: nothing empties above 0.4
        {5, 100, {61}, "39", "####."},
        {10, 100, {100}, "0", ".........."},
    };
    for (const Case& c : cases) {
        BlockHPBar* bar = Bar(c.blocks);
        HealthObject* wall = Wall(c.maxHp);
        bar->BindInit(wall);
        EXPECT_EQ(bar->text->text, std::to_string(c.maxHp));
        EXPECT_EQ(Fills(bar), std::string(c.blocks, '#'));
        for (int h : c.hits) wall->TakeDamage(h);
        EXPECT_EQ(bar->text->text, c.number) << c.fills;
        EXPECT_EQ(Fills(bar), c.fills);
    }
    // The line comes from the first row, where 75 of 100 leaves eight blocks. It is required in
    // debug builds alone, as the logger is silent otherwise.
    EXPECT_TRUE(Logged("UpdateUI====>Last:8") || !Debug::isDebugBuild);
}

TEST_F(BlockHPBarTest, ShowsOnBindIgnoresHealsAndFadesOutWhenTheWallFalls) {
    BlockHPBar* bar = Bar(10);
    HealthObject* wall = Wall(100);
    bar->BindInit(wall);
    EXPECT_TRUE(bar->gameObject()->activeSelf());
    // Binding shows the object at once but starts the fade from fully transparent; half a second
    // later it is opaque.
    EXPECT_FLOAT_EQ(bar->canvasGrp->alpha(), 0.0f);
    StepSeconds(0.5);
    EXPECT_FLOAT_EQ(bar->canvasGrp->alpha(), 1.0f);
    wall->TakeDamage(40);
    wall->HealHealth(30);
    EXPECT_EQ(bar->text->text, "60") << "a heal does not redraw";
    // The wall went from 100 to 60 and was healed to 90, so this hit takes it to exactly 0. The
    // next number shown comes from the wall's real health, not from the 60 still on display.
    wall->TakeDamage(90);
    EXPECT_EQ(bar->text->text, "0");
    EXPECT_EQ(wall->OnTakeDamage.size(), 0u) << "the bar stops listening";
    StepSeconds(0.6);
    EXPECT_FALSE(bar->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(bar->canvasGrp->alpha(), 0.0f);
}

// A second bind does not drop the first wall. Both report to the same bar, which shows whichever
// was hit last: 100 - 10 = 90, then 50 - 10 = 40.
TEST_F(BlockHPBarTest, TwoWallsStandingAreBothFollowed) {
    BlockHPBar* bar = Bar(10);
    HealthObject* a = Wall(100);
    HealthObject* b = Wall(50);
    bar->BindInit(a);
    bar->BindInit(b);
    a->TakeDamage(10);
    EXPECT_EQ(bar->text->text, "90");
    b->TakeDamage(10);
    EXPECT_EQ(bar->text->text, "40");
}

TEST_F(BlockHPBarTest, TheGamePanelStartsEachLevelWithoutALeftoverBar) {
    GameObject* panelGo = Instantiate(Resources::Load<Template>("UI/GamePanel"));
    ASSERT_TRUE(panelGo) << Resources::lastError();
    auto* panel = panelGo->GetComponent<Scripts::TamskGameKit::UI::Panel::GamePanel>();
    BlockHPBar* bar = panel->hpBar.get();
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->blockList.size(), 10u);
    // Level 1: the wall is hit but never falls; the level ends and the panel closes.
    HealthObject* first = Wall(30);
    bar->BindInit(first);
    first->TakeDamage(12);
    StepSeconds(0.6);
    panelGo->SetActive(false);
    // Level 2: the panel opens again, without the old bar; the new wall's first hit shows a fresh one.
    panelGo->SetActive(true);
    EXPECT_FALSE(bar->gameObject()->activeSelf());
    // The second wall is bound but not hit. Binding alone must bring the bar back, refill the
    // blocks emptied by the first wall and show 40.
    HealthObject* second = Wall(40);
    bar->BindInit(second);
    StepSeconds(0.6);
    EXPECT_TRUE(bar->gameObject()->activeInHierarchy());
    EXPECT_FLOAT_EQ(bar->canvasGrp->alpha(), 1.0f);
    EXPECT_EQ(bar->text->text, "40");
    EXPECT_EQ(Fills(bar), "##########");
}

}  // namespace
