#include "tools/GameBot.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

#include "tools/HazardSight.h"
#include "army/ModelParent.h"
#include "army/SelecDoor.h"
#include "combat/Enemy.h"
#include "combat/HealthObject.h"
#include "flow/GameManager.h"
#include "path/PlayerWayLineMove.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/physics/Physics.h"
#include "platform/ui/RectTransform.h"
#include "puzzle/BlockManager.h"
#include "puzzle/ClickCheckPanel.h"
#include "puzzle/PuzzleSolver.h"
#include "ui/LevelPanels.h"
#include "ui/PausePanel.h"

using namespace engine;
using namespace Scripts::TamskGameKit::UI::Panel;

namespace tools {
namespace {

// ---- what the bot sees of the level: positions on the field, as a player sees them ----------

struct ArmyView {
    bool present = false;
    Transform* root = nullptr;  // the army object its soldiers stand under
    Vector3 centre;     // mean position of the soldiers running together
    float front = 0;    // z of the foremost soldier
    float halfWidth = 0;
    Vector3 road;       // the road's centre where the army runs (the runner's position)
};

struct DoorView {
    float z = 0;
    float upX = 0;    // the door with the up sign
    float downX = 0;  // the door with the down sign
};

ArmyView SeeArmy() {
    ArmyView v;
    World& world = *World::Current();
    ModelParent* army = world.FindObjectOfTypeAnyOrder<ModelParent>();
    if (!army) return v;
    v.root = army->transform();
    int n = 0;
    float minX = 1e9f, maxX = -1e9f;
    for (Transform* t : army->transform()->children()) {
        if (!t->gameObject()->activeInHierarchy()) continue;
        Vector3 p = t->position();
        v.centre += p;
        v.front = n == 0 ? p.z : std::max(v.front, p.z);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        ++n;
    }
    if (n == 0) return v;
    v.present = true;
    v.centre = v.centre / (float)n;
    v.halfWidth = (maxX - minX) * 0.5f;
    PlayerWayLineMove* runner = world.FindObjectOfTypeAnyOrder<PlayerWayLineMove>();
    v.road = runner ? runner->transform()->position() : v.centre;
    return v;
}

// The nearest door pair ahead of the army on its stretch of road.
std::optional<DoorView> SeeDoorAhead(const ArmyView& army, float lookAhead) {
    std::optional<DoorView> best;
    for (SelecDoor* d : World::Current()->FindObjectsOfTypeAnyOrder<SelecDoor>()) {
        if (!d->leftDoor || !d->rightDoor) continue;
        Vector3 at = d->transform()->position();
        if (at.z < army.front - 0.3f || at.z > army.front + lookAhead) continue;
        if (std::fabs(at.x - army.road.x) > 4) continue;  // another stretch of road
        if (best && best->z <= at.z) continue;
        best = DoorView{at.z, d->leftDoor->position().x, d->rightDoor->position().x};
    }
    return best;
}

// The centre of the strays standing ahead on the army's stretch of road.
std::optional<float> SeeStraysAhead(const ArmyView& army, float lookAhead) {
    float sum = 0;
    int n = 0;
    for (auto* h : World::Current()->FindObjectsOfTypeAnyOrder<Scripts::TamskGameKit::Tools::HealthObject>()) {
        GameObject* go = h->gameObject();
        if (!go->CompareTag("Player") || go->transform()->IsChildOf(army.root)) continue;
        Vector3 p = go->transform()->position();
        if (p.z < army.front || p.z > army.front + lookAhead || std::fabs(p.x - army.road.x) > 4) continue;
        sum += p.x;
        ++n;
    }
    if (n == 0) return std::nullopt;
    return sum / (float)n;
}

bool AnyEnemyStanding() {
    for (Enemy* e : World::Current()->FindObjectsOfTypeAnyOrder<Enemy>()) {
        auto* h = e->GetComponent<Scripts::TamskGameKit::Tools::HealthObject>();
        if (!h || !h->IsDead()) return true;
    }
    return false;
}

// ---- deciding where to run ----------------------------------------------------------------

// Where the plan takes the army past the hazards close ahead (clear of them when winning, into
// them when losing), from where the player sees them: their swing, their spin, the tower's side.
std::optional<HazardSteer> SeeHazardLane(const HazardSight& sight, const ArmyView& army, float room, bool win) {
    SteerSituation s;
    s.runnerX = army.road.x;
    s.armyZ = army.front;
    s.armyBackZ = army.centre.z - (army.front - army.centre.z);
    s.armyHalfWidth = army.halfWidth;
    s.limit = room;
    s.currentOffset = army.centre.x - army.road.x;
    return PlanHazardSteer(sight.Zones(), s, win);
}

// The x the army should run at now: through the door the plan wants unless a hazard comes first,
// else past the hazards ahead, else into the strays when winning and away from them when losing,
// else the middle of the road.
// Kept inside the road, clear of the rails.
float ChooseLaneX(const ArmyView& army, const HazardSight& hazards, bool win) {
    const float room = 1.5f;  // half the road, less the army's own spread
    float want = army.road.x;
    auto door = SeeDoorAhead(army, 14);
    auto hazard = SeeHazardLane(hazards, army, room, win);
    if (door && !(hazard && hazard->zStart < door->z)) want = win ? door->upX : door->downX;
    else if (hazard) want = army.road.x + hazard->offset;
    else if (auto strays = SeeStraysAhead(army, 12)) want = win ? *strays : army.road.x + (*strays > army.road.x ? -room : room);
    return std::clamp(want, army.road.x - room, army.road.x + room);
}

class GameBot : public Bot {
public:
    explicit GameBot(GameBotPlan plan) : plan_(std::move(plan)), rng_(plan_.seed) {
        if (plan_.outcomes.empty()) plan_.outcomes = "w";
    }

    bool BeforeFrame(World& world, BotInput& input) override {
        if (pressed_) {
            input.Release(pressAt_);
            pressed_ = false;
            wait_ = 12;
            if (pressedSettles_) ++settled_;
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
        // The bot never pauses; it plays on when the game paused itself (back from the background).
        if (Button* r = Visible(PausePanel::Instance(), "ResumeButton")) {
            EndDrag(input);
            Press(world, input, r, false);
            return true;
        }
        // A level is settled by its fights (the boss falls or the army is gone), never by a button.
        VictoryPanel* victory = VictoryPanel::Instance();
        Button* video = plan_.video ? Visible(victory, "VideoButton") : nullptr;
        // A player looks at the stars for a moment before taking the video.
        cardFrames_ = video ? cardFrames_ + 1 : 0;
        if (video && cardFrames_ < kLookAtCardFrames) return true;
        if (video) target = video;
        else if (plan_.video && victory && victory->gameObject()->activeInHierarchy() && victory->videoCountingDown())
            return true;  // the video plays out before NEXT LEVEL
        else if (Button* b = Visible(victory, "NextLevelButton")) target = b, settles = true;
        else if (Button* b2 = Visible(FailurePanel::Instance(), "RetryButton")) target = b2, settles = true;
        else if (MainMenuPanel* start = MainMenuPanel::Instance(); start && start->tapToStartButton &&
                 start->tapToStartButton->activeInHierarchy())
            target = start->tapToStartButton->GetComponent<Button>(), running_ = false;
        else if (PuzzleOnScreen() && !gm->isAccountSettled()) {
            // A puzzle has no failure: every plan solves it.
            PlayPuzzle(world, input);
            return true;
        } else if (!gm->isAccountSettled()) {
            if (!running_) StartRun(world);
            if (!Steer(world, input)) EndDrag(input);
            return true;
        }
        if (!target) return true;
        EndDrag(input);
        Press(world, input, target, settles);
        return true;
    }

private:
    // ---- random plan: every choice comes from the seeded generator, so a run repeats exactly ----
    char PlanFor(int level) { return plan_.outcomes[(size_t)level % plan_.outcomes.size()]; }

    // Where the random plan runs: each door pair gets a coin toss for its side; elsewhere the army
    // wanders to a random lane, held for a random while.
    float RandomLaneX(World& world, const ArmyView& army) {
        const float room = 1.5f;
        if (auto door = SeeDoorAhead(army, 14)) {
            if (!randomDoorZ_ || std::fabs(*randomDoorZ_ - door->z) > 0.01f) {
                randomDoorZ_ = door->z;
                randomUp_ = std::bernoulli_distribution(0.5)(rng_);
            }
            return std::clamp(randomUp_ ? door->upX : door->downX, army.road.x - room, army.road.x + room);
        }
        if (world.time() >= nextLaneAt_) {
            randomLane_ = std::uniform_real_distribution<float>(-room, room)(rng_);
            nextLaneAt_ = world.time() + std::uniform_real_distribution<double>(0.8, 2.5)(rng_);
        }
        return army.road.x + randomLane_;
    }
    std::optional<float> randomDoorZ_;
    bool randomUp_ = true;
    float randomLane_ = 0;
    double nextLaneAt_ = 0;

    void StartRun(World& world) {
        running_ = true;
        outcome_ = PlanFor(settled_);  // one plan letter per settled level
        still_ = 0;
        lastCentre_.reset();
        startedAt_ = world.time();
        missingSince_ = -1;
        hazards_.Forget();
    }

    // Steers while the army runs; false once it stands with nothing left to fight.
    bool Steer(World& world, BotInput& input) {
        ArmyView army = SeeArmy();
        Camera* cam = Camera::main();
        if (!army.present || !cam) {
            // An army that is gone ends the level by itself; only a level without one is settled here.
            EndDrag(input);
            if (missingSince_ < 0) missingSince_ = world.time();
            return world.time() - missingSince_ < 5.0;
        }
        missingSince_ = -1;
        const bool moved = lastCentre_ && Vector3::Distance(*lastCentre_, army.road) > 1e-3f;
        still_ = moved || !lastCentre_ ? 0 : still_ + world.deltaTime();
        lastCentre_ = army.road;
        if (still_ > 2.0f && world.time() - startedAt_ > 2.0 && !AnyEnemyStanding()) return false;
        hazards_.Look(world, army.road.x);
        float lane = outcome_ == 'r' ? RandomLaneX(world, army) : ChooseLaneX(army, hazards_, outcome_ != 'l');
        DragToward(world, input, *cam, army, lane);
        return true;
    }

    // Holds the pointer down on open ground and slides it sideways by the army's distance from
    // where it should be, a little at a time, as a thumb would.
    void DragToward(World& world, BotInput& input, Camera& cam, const ArmyView& army, float x) {
        if (!dragging_) {
            std::optional<Vector2> at = OpenGround(world);
            if (!at) return;
            input.Press(*at);
            dragAt_ = *at;
            dragging_ = true;
            return;
        }
        Vector3 now = cam.WorldToScreenPoint(army.centre);
        Vector3 want = cam.WorldToScreenPoint(Vector3(x, army.centre.y, army.centre.z));
        float dx = std::clamp(want.x - now.x, -30.0f, 30.0f);
        if (std::fabs(dx) < 0.5f) return;
        Vector2 next(dragAt_.x + dx, dragAt_.y);
        if (next.x < 10 || next.x > (float)world.screenWidth - 10) {
            EndDrag(input);  // out of room: lift the thumb and grab again
            return;
        }
        input.Move(next);
        dragAt_ = next;
    }

    void EndDrag(BotInput& input) {
        if (!dragging_) return;
        input.Release(dragAt_);
        dragging_ = false;
    }

    // A point in the lower middle of the screen with no interface over it.
    static std::optional<Vector2> OpenGround(World& world) {
        EventSystem& ui = world.GetSystem<EventSystem>();
        for (float fy : {0.3f, 0.4f, 0.2f, 0.5f})
            for (float fx : {0.5f, 0.35f, 0.65f}) {
                Vector2 p((float)world.screenWidth * fx, (float)world.screenHeight * fy);
                if (!ui.Raycast(p).gameObject) return p;
            }
        return std::nullopt;
    }

    // ---- block-roll puzzles: the solver plans, the bot taps the blocks on screen ----------------

    static bool PuzzleOnScreen() {
        auto* panel = ClickCheckPanel::Instance();
        auto* mgr = Scripts::TamskGameKit::Manager::BlockManager::Instance();
        return panel && panel->gameObject()->activeInHierarchy() && mgr && !mgr->blockRollers.empty();
    }

    // One tap per call at most: the next roll of the shortest solution, or the undo button when
    // forward rolls can no longer win. The solution is worked out once per puzzle, and again only
    // when the blocks no longer stand where the plan expects (after an undo).
    void PlayPuzzle(World& world, BotInput& input) {
        using Scripts::TamskGameKit::TPhysics::BlockRoller;
        using Scripts::TamskGameKit::TPhysics::PuzzleSolver;
        EndDrag(input);
        auto* panel = ClickCheckPanel::Instance();
        auto* mgr = Scripts::TamskGameKit::Manager::BlockManager::Instance();
        if (!panel->isCanHitRay || mgr->AnyBlockRotating()) return;
        std::vector<BlockRoller*> blocks;
        for (auto& b : mgr->blockRollers)
            if (b) blocks.push_back(b.get());
        std::vector<int> counts;
        for (BlockRoller* b : blocks) counts.push_back(b->currentRotateCount);
        if (blocks != planBlocks_ || counts != planCounts_) {
            planBlocks_ = blocks;
            rolls_.clear();
            planSolved_ = false;
            auto result = PuzzleSolver::Search(PuzzleSolver::StateOf(blocks));
            if (result.outcome == PuzzleSolver::Outcome::Solved) {
                rolls_ = result.solution.moves;
                planSolved_ = true;
                Debug::Log("Bot: plans the puzzle: " + std::to_string(rolls_.size()) + " rolls");
            } else if (result.outcome == PuzzleSolver::Outcome::TooLarge && !puzzleStuckLogged_) {
                Debug::LogWarning("Bot: the puzzle is too large to plan: " + result.why);
                puzzleStuckLogged_ = true;
            }
            planCounts_ = counts;
        }
        if (!planSolved_) {
            if (Button* undo = Visible(panel, "UndoButton")) Press(world, input, undo, false);
            else if (!puzzleStuckLogged_) {
                Debug::LogWarning("Bot: the puzzle cannot be solved from here and there is nothing to undo");
                puzzleStuckLogged_ = true;
            }
            return;
        }
        if (rolls_.empty()) return;  // solved: the victory is on its way
        BlockRoller* next = blocks[(size_t)rolls_.front()];
        std::optional<Vector2> at = BlockOnScreen(world, *panel, *next);
        if (!at) {
            if (!puzzleStuckLogged_) Debug::LogWarning("Bot: block " + next->gameObject()->name() + " cannot be tapped");
            puzzleStuckLogged_ = true;
            return;
        }
        Debug::Log("Bot: taps block " + next->gameObject()->name());
        // The plan goes on from where this roll leaves the blocks.
        rolls_.erase(rolls_.begin());
        ++planCounts_[(size_t)std::distance(blocks.begin(), std::find(blocks.begin(), blocks.end(), next))];
        input.Press(*at);
        pressAt_ = *at;
        pressed_ = true;
        pressedSettles_ = false;
    }

    // A screen point where a press reaches the puzzle panel's own area and its camera ray meets
    // this block first, as a player's finger on the block would.
    static std::optional<Vector2> BlockOnScreen(World& world, ClickCheckPanel& panel,
                                                Scripts::TamskGameKit::TPhysics::BlockRoller& block) {
        Camera* cam = panel.cur_camera.get();
        auto* r = block.GetComponent<MeshRenderer>();
        const int layer = LayerMask::NameToLayer("Clickable");
        if (!cam || !r || layer < 0) return std::nullopt;
        const Bounds b = r->bounds();
        EventSystem& ui = world.GetSystem<EventSystem>();
        for (Vector3 p : {b.center + Vector3(0, b.extents.y * 0.9f, 0), b.center,
                          b.center + Vector3(0, b.extents.y * 0.5f, 0)}) {
            Vector3 s = cam->WorldToScreenPoint(p);
            if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x >= (float)world.screenWidth || s.y >= (float)world.screenHeight) continue;
            Vector2 at(s.x, s.y);
            GameObject* hit = ui.Raycast(at).gameObject;
            if (EventSystem::GetEventHandler<IPointerDownHandler>(hit) != panel.gameObject()) continue;
            RaycastHit ray;
            if (!Physics::Raycast(cam->ScreenPointToRay(Vector3(at.x, at.y, 0)), ray, ClickCheckPanel::kRayLength, 1 << layer))
                continue;
            if (ray.collider && ray.collider->gameObject() == block.gameObject()) return at;
        }
        return std::nullopt;
    }

    // The named button under a panel when it is on screen and the UI raycast reaches it.
    static Button* Visible(Component* panel, const char* name) {
        if (!panel || !panel->gameObject()->activeInHierarchy()) return nullptr;
        for (Button* b : panel->GetComponentsInChildren<Button>())
            if (b->gameObject()->name() == name && b->IsInteractable()) return b;
        return nullptr;
    }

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
    static constexpr int kLookAtCardFrames = 90;
    int cardFrames_ = 0;  // frames the video's offer has stood on the victory card
    char outcome_ = 'w';  // the plan for the level under way, chosen when its run starts
    bool pressed_ = false;
    bool pressedSettles_ = false;
    Vector2 pressAt_;
    int wait_ = 30;
    int settled_ = 0;
    // The run under way.
    bool running_ = false;
    double startedAt_ = 0;
    double missingSince_ = -1;
    float still_ = 0;
    std::optional<Vector3> lastCentre_;
    HazardSight hazards_;  // what it has seen of this level's hazards
    bool dragging_ = false;
    Vector2 dragAt_;
    bool puzzleStuckLogged_ = false;
    // The puzzle's plan: the blocks it was made for, their roll counts as the plan expects them now,
    // and the rolls still to tap.
    std::vector<Scripts::TamskGameKit::TPhysics::BlockRoller*> planBlocks_;
    std::vector<int> planCounts_;
    std::vector<int> rolls_;
    bool planSolved_ = false;
};

}  // namespace

void UseGameBot(const GameBotPlan& plan) {
    SetBotFactory([plan](World&) { return std::make_unique<GameBot>(plan); });
}

}  // namespace tools
