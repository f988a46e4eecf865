/*
 * Plays the game by pressing its on-screen buttons, at most one action per frame. BeforeFrame is a
 * small state machine: it presses a button, releases it on the next call, waits some frames, then
 * looks for the next target. End-of-level panels come first, then the start menu, then the win or
 * lose button of the level in play. UseGameBot hands the bot to the bot factory together with its
 * plan.
 */
#include "app/GameBot.h"

#include <random>

#include "flow/GameManager.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "ui/LevelPanels.h"

using namespace engine;
using namespace Scripts::TamskGameKit::UI::Panel;

namespace app {
namespace {

class GameBot : public Bot {
public:
    explicit GameBot(GameBotPlan plan) : plan_(std::move(plan)), rng_(plan_.seed) {
        // PlanFor takes the level index modulo the length, so an empty string would divide by
        // zero.
        if (plan_.outcomes.empty()) plan_.outcomes = "w";
        // The bot settles army-less levels through the game panel's developer buttons.
        Debug::isDebugBuild = true;
    }

    bool BeforeFrame(World& world, BotInput& input) override {
        // The release comes one call after the press and at the remembered point, even if the
        // button has moved since.
        if (pressed_) {
            input.Release(pressAt_);
            pressed_ = false;
            wait_ = 12;
            if (pressedSettles_) ++settled_;
            // Runs after any release, so a limit of 0 quits after the first button, while 3 quits
            // after the third Next or Retry.
            if (plan_.levels >= 0 && settled_ >= plan_.levels) {
                Debug::Log("Bot: " + std::to_string(settled_) + " levels settled, quitting");
                world.RequestQuit();
            }
            return true;
        }
        if (wait_ > 0) {
            --wait_;
            return true;
        }
        GameManager* gm = GameManager::Instance();
        if (!gm) return true;
        Button* target = nullptr;
        bool settles = false;
        // Panels that end a level are looked at first; only their buttons set settles and so count
        // as a settled level.
        if (Button* b = Visible(VictoryPanel::Instance(), "NextLevelButton")) target = b, settles = true;
        else if (Button* b2 = Visible(FailurePanel::Instance(), "RetryButton")) target = b2, settles = true;
        else if (MainMenuPanel* start = MainMenuPanel::Instance(); start && start->tapToStartButton &&
                 start->tapToStartButton->activeInHierarchy())
            target = start->tapToStartButton->GetComponent<Button>(), playingSince_ = -1;
        else if (!gm->isAccountSettled()) {
            // A negative value means the clock has not started; the menu branch above resets it.
            if (playingSince_ < 0) playingSince_ = world.time();
            // Let the level run a moment before settling it.
            if (world.time() - playingSince_ > 1.0) {
                char outcome = PlanFor(levelIndex_);
                // Any letter but 'l' ends up at the win button.
                target = Visible(GamePanel::Instance(), outcome == 'l' ? "LoseButton" : "WinButton");
                if (target) ++levelIndex_;
            }
        }
        if (!target) return true;
        Press(world, input, target, settles);
        return true;
    }

private:
    // ---- random plan: every choice comes from the seeded generator, so a run repeats exactly ----
    char PlanFor(int level) {
        // The plan repeats: with "wl", levels 0, 1 and 2 give w, l and w.
        char c = plan_.outcomes[(size_t)level % plan_.outcomes.size()];
        if (c != 'r') return c;
        return std::bernoulli_distribution(0.5)(rng_) ? 'w' : 'l';
    }

    // The named button under a panel when it is on screen and the UI raycast reaches it.
    static Button* Visible(Component* panel, const char* name) {
        // Tests only activity, name and interactability here; the raycast is made later, in Press.
        if (!panel || !panel->gameObject()->activeInHierarchy()) return nullptr;
        for (Button* b : panel->GetComponentsInChildren<Button>())
            if (b->gameObject()->name() == name && b->IsInteractable()) return b;
        return nullptr;
    }

    // Gives up silently when the button is covered or has no RectTransform. Since pressed_ stays
    // false, BeforeFrame searches again on the next call.
    void Press(World& world, BotInput& input, Button* b, bool settles) {
        auto* rt = b->GetComponent<RectTransform>();
        if (!rt) return;
        Vector2 at = rt->GetScreenRect().center();
        UiRaycastResult hit = world.GetSystem<EventSystem>().Raycast(at);
        // Only press what a player could: the button (or a child of it) must be the top-most hit.
        if (!hit.gameObject || !hit.gameObject->transform()->IsChildOf(b->transform())) return;
        input.Press(at);
        pressAt_ = at;
        pressed_ = true;
        pressedSettles_ = settles;
    }

    GameBotPlan plan_;
    std::mt19937 rng_;
    bool pressed_ = false;
    bool pressedSettles_ = false;
    Vector2 pressAt_;
    // Counted in frames, not seconds: the bot stays idle for its first 30 calls.
    int wait_ = 30;
    int settled_ = 0;
    int levelIndex_ = 0;
    double playingSince_ = -1;
};

}  // namespace

void UseGameBot(const GameBotPlan& plan) {
    // The lambda holds its own copy of the plan, so the caller's may go away before the bot is
    // made.
    SetBotFactory([plan](World&) { return std::make_unique<GameBot>(plan); });
}

}  // namespace app
