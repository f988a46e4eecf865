/*
 * Runs the object along its way line, one stretch at a time. Start places it on the first point,
 * and the start button calls startMove, which sets the soldiers running and begins the first
 * stretch. When a stretch's tween sequence completes, OnArriveWayPoint advances currentWayPoint
 * and either begins the next stretch or turns steering off and hands over to the army.
 * currentWayPoint therefore names the point last reached while a stretch is under way.
 */
#include "path/PlayerWayLineMove.h"
#include "army/ModelParent.h"
#include "platform/data/DataCheck.h"

#include "army/ModelChild.h"
#include "platform/core/Debug.h"
#include "platform/ui/Button.h"
#include "ui/LevelPanels.h"
#include "ui/RunView.h"

using namespace engine;
using Scripts::TamskGameKit::UI::Panel::MainMenuPanel;

void TreasureBox::Reflect(Type<TreasureBox>& t) { t.base<Component>().field("box", &TreasureBox::box); }

void PlayerWayLineMove::Awake() {
    _instance.ClaimLast(this);  // the runner made last wins
    m_transform = transform();
    world().Service<Scripts::TamskGameKit::UI::RunQuestion>().OnAskRun.Add<&PlayerWayLineMove::AnswerRun>(this);
}

// Fills the view for the first runner that belongs to the level asked about; later runners see
// `found` and leave the answer alone.
void PlayerWayLineMove::AnswerRun(Scripts::TamskGameKit::UI::RunView& view) {
    if (view.found || !transform()->IsChildOf(view.level)) return;
    // A runner in an inactive hierarchy answers only if the question allows it.
    if (!view.withInactive && !gameObject()->activeInHierarchy()) return;
    view.found = true;
    view.points.clear();
    view.battle = -1;
    view.reached = -1;
    if (WayLineControl* line = currentWayLine.get()) {
        const auto& list = line->wayPointList;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].get() == currentWayPoint.get() && currentWayPoint) view.reached = (int)i;
            WayPoint* w = list[i].get();
            if (!w) continue;
            // The size before the push is the index this point is about to get, and only the first
            // Attack point is recorded.
            if (view.battle < 0 && w->arriveState == ArriveState::Attack) view.battle = (int)view.points.size();
            view.points.push_back(w->transform()->position());
        }
    }
    view.at = transform()->position();
    PlayerMoveControl* steer = playerMoveControl.get();
    // Turns false once StopMove has disabled the steering, so the view can tell a run from a
    // fight.
    view.steerable = steer && steer->isActiveAndEnabled();
}

void PlayerWayLineMove::Start() {
    Init();
    mainMenuPanel = FindObjectOfType<MainMenuPanel>(true);
    if (MainMenuPanel* panel = mainMenuPanel.get(); panel && panel->tapToStartButton)
        if (auto* button = panel->tapToStartButton->GetComponent<Button>()) {
            // The button is remembered so that OnDestroy can take the listener off the same
            // object, whatever the panel refers to by then.
            startButton_ = panel->tapToStartButton.get();
            button->onClick.AddListener<&PlayerWayLineMove::startMove>(this);
        }
}

void PlayerWayLineMove::OnDestroy() {
    // The start panel outlives every level: leave no dead runner on its button.
    if (GameObject* b = startButton_.get())
        if (auto* button = b->GetComponent<Button>()) button->onClick.RemoveListener<&PlayerWayLineMove::startMove>(this);
    startButton_ = nullptr;
    // The sequence's completion callback holds a bare pointer to this runner, so it must not
    // outlive it.
    if (seq_MoveToNext) seq_MoveToNext.Kill();
}

// Needs m_transform from Awake. Without a line, or with an empty one, the runner stays where it
// stands and currentWayPoint keeps its authored value.
void PlayerWayLineMove::Init() {
    if (!currentWayLine || currentWayLine->wayPointList.empty()) return;
    currentWayPoint = currentWayLine->wayPointList.front().get();
    if (WayPoint* p = currentWayPoint.get()) m_transform->set_position(p->transform()->position());
}

// Members without a ModelChild or an animator are skipped, and the run begins even when no army is
// set.
void PlayerWayLineMove::startMove() {
    if (ModelParent* army = modelParent.get())
        for (const Ref<GameObject>& r : army->childList)
            if (GameObject* go = r.get())
                if (auto* child = go->GetComponent<ModelChild>())
                    if (Animator* a = child->anim.get()) a->SetBool("StartRun", true);
    MoveToNextWayLine();
}

void PlayerWayLineMove::MoveToNextWayLine() {
    // The point being left describes the stretch: its nextBehavior, nextTargetPoint and tweenPath
    // decide how the runner gets to the next one.
    WayPoint* cur = currentWayPoint.get();
    // A point without a successor ends the run: no sequence is made and nothing more is called.
    if (!cur || !cur->nextTargetPoint) return;
    WayPoint* next = cur->nextTargetPoint.get();
    Transform* me = m_transform.get();
    Transform* nt = next->transform();
    // Measured between the two points, not from the runner, so the drag or a small drift does not
    // change the timing. A straight stretch of 20 units at speed 5 takes 4 s.
    const float distance = Vector3::Distance(cur->transform()->position(), nt->position());
    // Used by the turning stretches for their duration: 90 degrees at a rotateSpeed of 90 take 1
    // s.
    const float angle = Vector3::Angle(nt->forward(), me->forward());

    // Two live sequences would both move the same transform, and each would report an arrival.
    if (seq_MoveToNext) seq_MoveToNext.Kill();
    seq_MoveToNext = Tweens::Sequence();
    seq_MoveToNext.SetTarget(this);
    auto straight = [&] { return TweenMove(me, nt->position(), distance / moveSpeed).SetEase(Ease::Linear); };
    switch (cur->nextBehavior) {
        case NextBehavior::StraightLineMove:
            seq_MoveToNext.Append(straight());
            break;
        case NextBehavior::CurveMove:
            seq_MoveToNext.Append(TweenAlongPath(me, CurveMovePoints(*cur, *next), distance / moveSpeed,
                                                 PathType::CatmullRom, PathMode::Full3D, 10)
                                      .SetLookAt(0)
                                      .SetEase(Ease::Linear));
            break;
        case NextBehavior::Jump:
            // A jump lasts jumpTime however far apart the points are; moveSpeed plays no part.
            seq_MoveToNext.Append(TweenJump(me, nt->position(), 2, 1, jumpTime));
            break;
        case NextBehavior::StarightLineAndTurn:
            seq_MoveToNext.Append(straight());
            // Join starts the turn together with the move, and the arrival waits for the longer of
            // the two. With a move of 2 s and a turn of 1 s the runner faces its new way halfway
            // along.
            seq_MoveToNext.Join(TweenRotate(me, nt->eulerAngles(), angle / rotateSpeed, RotateMode::Fast).SetEase(Ease::Linear));
            break;
        case NextBehavior::JumpAndTurn:
            seq_MoveToNext.Append(TweenJump(me, nt->position(), 5, 1, jumpTime));
            seq_MoveToNext.Join(TweenRotate(me, nt->eulerAngles(), angle / rotateSpeed, RotateMode::Fast).SetEase(Ease::Linear));
            break;
        case NextBehavior::PathMove: {
            TweenPath* path = cur->tweenPath.get();
            if (!path || path->wps.empty()) {
                // Reported at the start; a straight move keeps the run going.
                seq_MoveToNext.Append(straight());
                break;
            }
            float duration = 0;
            // The time follows the length of the path itself: segments of 4 and 6 units at speed 5
            // give 0.8 + 1.2 = 2 s.
            for (float len : PathSegmentLengths(cur->transform()->position(), *path)) duration += len / moveSpeed;
            seq_MoveToNext.Append(
                TweenAlongPath(me, path->wps, duration, path->pathType, PathMode::Full3D, path->resolution).SetLookAt(0));
            break;
        }
    }
    seq_MoveToNext.OnComplete([this] { OnArriveWayPoint(); });
}

// Disables only the drag steering and leaves the tween alone. The run stands still at a stop
// because OnArriveWayPoint begins no further stretch there.
void PlayerWayLineMove::StopMove() {
    if (PlayerMoveControl* c = playerMoveControl.get()) c->set_enabled(false);
}

void PlayerWayLineMove::OnArriveWayPoint() {
    WayPoint* cur = currentWayPoint.get();
    if (!cur) return;
    // Advance before acting on the arrival: MoveToNextWayLine reads currentWayPoint as its
    // starting point and would otherwise repeat the stretch just finished.
    currentWayPoint = cur->nextTargetPoint.get();
    WayPoint* at = currentWayPoint.get();
    if (!at) return;
    switch (at->arriveState) {
        // Chains straight into the next stretch, so a row of Motion points runs without a halt.
        case ArriveState::Motion: MoveToNextWayLine(); break;
        case ArriveState::Attack:
            Debug::Log("---------------开始混战");
            StopMove();
            // The fight operations below start nothing until the battle is built.
            if (ModelParent* army = modelParent.get()) {
                army->MatchMeleeChildAndEnemy();
                army->MatchRangedSoldierChildAndEnemy();
            }
            break;
        case ArriveState::Wall:
            StopMove();
            Debug::Log("-----------------攻击城墙-----------------");
            if (ModelParent* army = ModelParent::Instance.get()) army->AttackWall();
            break;
        // Stop is the arrival that starts the boss fight; AttackBoss below starts nothing and
        // leaves the steering as it was.
        case ArriveState::Stop:
            StopMove();
            Debug::Log("-----------------攻击Boss-----------------");
            if (ModelParent* army = ModelParent::Instance.get()) army->AttackBoss();
            break;
        case ArriveState::AttackBoss: break;
    }
}

void PlayerWayLineMove::Reflect(Type<PlayerWayLineMove>& t) {
    t.base<Component>()
        .field("currentWayPoint", &PlayerWayLineMove::currentWayPoint)
        .field("moveSpeed", &PlayerWayLineMove::moveSpeed)
        .field("jumpTime", &PlayerWayLineMove::jumpTime)
        .field("rotateSpeed", &PlayerWayLineMove::rotateSpeed)
        .field("currentWayLine", &PlayerWayLineMove::currentWayLine)
        .field("m_transform", &PlayerWayLineMove::m_transform)
        .field("playerMoveControl", &PlayerWayLineMove::playerMoveControl)
        .field("modelParent", &PlayerWayLineMove::modelParent)
        .field("mainMenuPanel", &PlayerWayLineMove::mainMenuPanel)
        .field("treasureBox", &PlayerWayLineMove::treasureBox)
        .field("rotateAngle", &PlayerWayLineMove::rotateAngle)
        .method("Init", &PlayerWayLineMove::Init)
        .method("startMove", &PlayerWayLineMove::startMove)
        .method("MoveToNextWayLine", &PlayerWayLineMove::MoveToNextWayLine)
        .method("StopMove", &PlayerWayLineMove::StopMove)
        .method("OnArriveWayPoint", &PlayerWayLineMove::OnArriveWayPoint)
        .check(&PlayerWayLineMove::CheckData);
}
// Reports the first problem found and returns. The order matters, since later tests use references
// that earlier ones have found to be set.
void PlayerWayLineMove::CheckData(DataReport& r) const {
    // The speeds divide distances and angles in MoveToNextWayLine, so zero would give a stretch
    // without a finite duration.
    if (!AboveZeroUpTo(moveSpeed, kMaxMoveSpeed))
        return r.Field("moveSpeed", AboveZeroUpToMessage(moveSpeed, kMaxMoveSpeed, "PlayerWayLineMove::kMaxMoveSpeed",
                                                         "how fast the army runs the road, in metres a second"));
    if (!AboveZeroUpTo(jumpTime, kMaxJumpTime))
        return r.Field("jumpTime", AboveZeroUpToMessage(jumpTime, kMaxJumpTime, "PlayerWayLineMove::kMaxJumpTime",
                                                        "the seconds a Jump stretch takes"));
    if (!AboveZeroUpTo(rotateSpeed, kMaxRotateSpeed))
        return r.Field("rotateSpeed", AboveZeroUpToMessage(rotateSpeed, kMaxRotateSpeed, "PlayerWayLineMove::kMaxRotateSpeed",
                                                           "how fast the army turns at a turn, in degrees a second"));
    if (!playerMoveControl) return r.Field("playerMoveControl", "not set: the drag steering the runner switches off at every stop");
    ModelParent* army = modelParent.get();
    if (!army) return r.Field("modelParent", "not set: the army that fights at the stops");
    // The tweens move only the runner and the drag moves only the steering object. The army
    // follows both through parenting alone, so it has to stand below each.
    if (!army->transform()->IsChildOf(transform()))
        return r.Add(army, "ModelParent", "the army does not stand under the path runner's object, so it does not run the path");
    if (!army->transform()->IsChildOf(playerMoveControl->transform()))
        return r.Add(army, "ModelParent", "the army does not stand under the steering object, so dragging does not move it");
    WayLineControl* line = currentWayLine.get();
    if (!line) return r.Field("currentWayLine", "not set: the runner has no path");
    WayPoint* first = line->wayPointList.empty() ? nullptr : line->wayPointList[0].get();
    // Init puts the runner on the first point, so a gap of more than 1 cm would show as a jump. An
    // empty line or an unset first point passes without a report here.
    if (first && Vector3::Distance(transform()->position(), first->transform()->position()) > 0.01f)
        return r.Field("", "the army stands away from the line's first point " + ObjectPath(first->gameObject(), r.root()) +
                               ": it jumps there when the level starts");
}

