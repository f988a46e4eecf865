/*
 * Drives a simulated world one frame at a time: Step advances the clocks, then runs starts, fixed
 * steps, input, updates, routines, delayed calls, tweens, animation, rendering and destruction in
 * a fixed order. Game objects form trees under roots_, and a change of activity is first worked
 * out for the whole subtree, then turned into Awake, OnEnable and OnDisable calls. A newly enabled
 * component waits in pendingStarts_ for its Start before it joins the per-loop lists that Step
 * walks. Destroy only queues an object; ProcessDestroys tears it down late in the frame, and
 * graveyard_ holds its memory until that pass ends. Callbacks can change these containers while
 * they are being walked, so the code relies on indices, nulled entries, Ref checks and copies.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <cassert>

#include "platform/core/Debug.h"

namespace engine {

World* World::current_ = nullptr;

namespace detail {
// The wait types in Routine.h read the clocks through these functions, so a world must be current
// whenever a routine reaches a co_await.
uint64_t CurrentFrame() { return World::Current()->frameCount(); }
double CurrentTime() { return World::Current()->time(); }
double CurrentUnscaledTime() { return World::Current()->unscaledTime(); }
}  // namespace detail

void Delay::await_suspend(std::coroutine_handle<> h) const { World::Current()->AddAsyncDelay(seconds, h); }

// The newest world becomes the current one. randomState_ is seeded from the member options_, since
// the parameter has already been moved from, so options_ must stay declared before randomState_.
World::World(WorldOptions options) : options_(std::move(options)), randomState_(options_.randomSeed) {
    current_ = this;
    layerNames_[0] = "Default";
    layerNames_[1] = "TransparentFX";
    layerNames_[2] = "Ignore Raycast";
    layerNames_[4] = "Water";
    layerNames_[5] = "UI";
    RegisterCoreTypes(TypeRegistry::Get());
}

int World::RandomIndex(int count) {
    // A 64-bit linear congruential step, upper bits out: no standard distribution, whose results
    // differ between standard libraries.
    randomState_ = randomState_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // The state has already advanced here, so a call with a count below 1 returns 0 but still uses
    // up one draw. The shift leaves 31 bits, which keeps the remainder within int: upper bits of
    // 10 with a count of 4 give 2.
    return count < 1 ? 0 : (int)((randomState_ >> 33) % (uint64_t)count);
}

World::~World() {
    {
        CurrentScope scope(this);  // objects torn down below may still ask for the world
        // Objects go first, while the systems still exist, because DestroyNow reports each object
        // to them through OnObjectDestroyed.
        DestroyAll();
        graveyard_.clear();
        for (auto& r : routines_)
            if (r.handle) r.handle.destroy();
        routines_.clear();
        for (auto& a : async_)
            if (a.handle) a.handle.destroy();
        async_.clear();
        // Services go in reverse order of creation.
        for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) services_.erase(*it);
        systemOrder_.clear();
        while (!systems_.empty()) systems_.pop_back();
    }
    // A world created later may have taken over as current; it must stay so when this older one
    // goes.
    if (current_ == this) current_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Frame loop

void World::HitStop(float seconds, float scale) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values. Overlapping stops do not add up: the longer remaining time wins, while the scale is
    // replaced by the latest call. With 0.2 s left, a call for 0.1 s keeps 0.2 s but applies its
    // own scale.
    if (!(seconds > 0)) return;
    hitStopLeft_ = std::max(hitStopLeft_, seconds);
    hitStopScale_ = std::clamp(scale, 0.0f, 1.0f);
}

void World::Step(float dt) {
    // stepping_ catches a callback that steps its own world; destroying_ also covers a teardown
    // started outside a step, such as DestroyAll.
    if (stepping_ || destroying_) {
        Debug::LogError(std::string("World::Step refused: called from inside ") +
                        (stepping_ ? "this world's own step" : "a teardown of this world's objects") +
                        ". Let the frame end instead: run the work later with Invoke, a routine or "
                        "Tweens::DelayedCall, and step the world only from the loop that owns it.");
        return;
    }
    CurrentScope scope(this);
    stepping_ = true;
    // Clears the flag on every way out of the function, an exception included; otherwise each
    // later Step would be refused.
    struct EndOfStep {
        bool& stepping;
        ~EndOfStep() { stepping = false; }
    } endOfStep{stepping_};
    // 1. time
    if (dt < 0) dt = 0;
    unscaledDeltaTime_ = std::min(dt, kMaxDeltaTime);
    // The stop counts down in unscaled time, yet a frame that begins with any of it left is slowed
    // as a whole. With a time scale of 1, dt 0.02, 0.03 s left and a stop scale of 0.1, two frames
    // advance by 0.002 each and the third runs at full speed.
    deltaTime_ = unscaledDeltaTime_ * timeScale * (hitStopLeft_ > 0 ? hitStopScale_ : 1.0f);
    if (hitStopLeft_ > 0) hitStopLeft_ = std::max(0.0f, hitStopLeft_ - unscaledDeltaTime_);
    unscaledTime_ += unscaledDeltaTime_;
    time_ += deltaTime_;
    // Counted before any callback runs, so a wait begun in this frame records this frame's number
    // and RoutineReady can hold it back until the next.
    ++frameCount_;

    // 2. pending starts
    RunPendingStarts();

    // 3. fixed steps
    if (timeScale > 0.0f) {
        fixedAccumulator_ += deltaTime_;
        int steps = 0;
        // Whole steps are paid out of the accumulated time and the rest carries over: with a fixed
        // step of 0.02, a frame of 0.05 runs two steps and keeps 0.01. The tolerance lets a step
        // run when rounding leaves the sum a hair short.
        while (fixedAccumulator_ + kTimeTolerance >= fixedDeltaTime && steps < kMaxFixedStepsPerFrame) {
            fixedAccumulator_ -= fixedDeltaTime;
            fixedTime_ += fixedDeltaTime;
            ++steps;
            inFixedStep_ = true;
            // Components enabled by the previous fixed step get their Start before this one walks
            // the FixedUpdate list.
            RunPendingStarts();
            RunList(UpdateLoop::FixedUpdate);
            ForSystems([&](WorldSystem* s) { s->PhysicsStep(fixedDeltaTime); });
            inFixedStep_ = false;
        }
        // After a frame that hit the step limit, a backlog of more than one step is dropped.
        // Carrying it over would make the following frames run at the limit too, just to catch up.
        if (steps == kMaxFixedStepsPerFrame && fixedAccumulator_ > fixedDeltaTime) fixedAccumulator_ = 0;
    }

    // 4. input and UI pointer dispatch
    ForSystems([](WorldSystem* s) { s->InputPhase(); });

    // 5. Update
    RunPendingStarts();
    RunList(UpdateLoop::Update);

    // 6. routines, delayed calls, asynchronous continuations
    RunRoutines();
    // Running after the routines means that an Invoke with zero delay made by a routine fires in
    // this same frame.
    RunInvokes();
    RunAsync();

    // 7. tweens
    ForSystems([&](WorldSystem* s) { s->TweenPhase(deltaTime_); });

    // 8. animators, LateUpdate, render
    ForSystems([&](WorldSystem* s) { s->AnimationPhase(deltaTime_); });
    RunList(UpdateLoop::LateUpdate);
    if (renderHook) renderHook();

    // 9. end of frame
    ProcessDestroys();
    ForSystems([](WorldSystem* s) { s->EndOfFrame(); });
    // This has to follow the destroy pass, which nulls more list entries through Unschedule, and
    // it happens when no list is being walked.
    if (listsDirty_) CompactLists();
}

namespace {
// The walk itself, kept in its own small function so the pointer and count stay in registers
// across the calls.
template <void (Component::*Callback)()>
void CallEach(Component* const* items, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (Component* c = items[i]) (c->*Callback)();
}
}  // namespace

void World::RunList(UpdateLoop loop) {
    auto& list = lists_[(size_t)loop];
    // Entries added while running wait in arrivals_ (they start next frame), so the list cannot
    // reallocate under the walk. Removed entries are nulled in place and compacted at the end of
    // the frame.
    runningAList_ = true;
    runningLoop_ = loop;
    switch (loop) {
        case UpdateLoop::Update: CallEach<&Component::Update>(list.data(), list.size()); break;
        case UpdateLoop::FixedUpdate: CallEach<&Component::FixedUpdate>(list.data(), list.size()); break;
        case UpdateLoop::LateUpdate: CallEach<&Component::LateUpdate>(list.data(), list.size()); break;
    }
    runningAList_ = false;
    // Parked entries are appended as they stand, nulls included, because their indices were handed
    // out in advance. With 5 entries in the list, two arrivals hold indices 5 and 6; if the first
    // was unscheduled meanwhile, its null must still fill slot 5 or the second would end up at the
    // wrong index.
    if (!arrivals_.empty()) {
        list.insert(list.end(), arrivals_.begin(), arrivals_.end());
        arrivals_.clear();
    }
}

// Squeezes out the nulls in place and keeps the call order. Each survivor's listIndex_ is
// rewritten with its move, since Unschedule finds the entry by that index alone. arrivals_ must be
// empty here, as its indices depend on the list sizes.
void World::CompactLists() {
    for (size_t w = 0; w < lists_.size(); ++w) {
        auto& list = lists_[w];
        size_t out = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i]) continue;
            list[i]->listIndex_[w] = (int32_t)out;
            list[out++] = list[i];
        }
        list.resize(out);
    }
    listsDirty_ = false;
}

// A component's index is where it will stand in its list; one that arrives while that list runs
// is parked in arrivals_ at the same index past the list's end.
void World::Schedule(Component* c) {
    for (size_t w = 0; w < kUpdateLoops; ++w) {
        // An index of 0 or more means the component is already listed, so scheduling twice is
        // harmless. That happens when Start disables and re-enables its own component: CallEnable
        // schedules it, then RunPendingStarts tries again.
        if (!(c->mask_ & LoopBit((UpdateLoop)w)) || c->listIndex_[w] >= 0) continue;
        auto& list = lists_[w];
        if (runningAList_ && (UpdateLoop)w == runningLoop_) {
            c->listIndex_[w] = (int32_t)(list.size() + arrivals_.size());
            arrivals_.push_back(c);
        } else {
            c->listIndex_[w] = (int32_t)list.size();
            list.push_back(c);
        }
    }
}

void World::Unschedule(Component* c) {
    for (size_t w = 0; w < kUpdateLoops; ++w) {
        if (c->listIndex_[w] < 0) continue;
        auto& list = lists_[(size_t)w];
        const size_t at = (size_t)c->listIndex_[w];
        // The entry is nulled instead of erased so that the indices of the other components stay
        // valid and a walk in progress just skips it.
        if (at < list.size()) list[at] = nullptr;
        else arrivals_[at - list.size()] = nullptr;
        c->listIndex_[w] = -1;
        listsDirty_ = true;
    }
}

// A component switched off and on again before its Start can be queued twice; RunPendingStarts
// skips the second entry because started_ is set by then.
void World::QueueStart(Component* c) {
    if (!c->started_) pendingStarts_.push_back(Ref<Component>(c));
}

void World::RunPendingStarts() {
    // Components made while starts run are started in this same pass, after their maker.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Component* c = pendingStarts_[i].get();
        // A component that is disabled at this point is dropped from the queue, not kept waiting.
        // Its next CallEnable queues it again, as started_ is still false.
        if (!c || c->started_ || !c->enableCalled_ || c->IsBeingDestroyed()) continue;
        c->started_ = true;
        c->Start();
        // Start may have destroyed or disabled its own component, so its state is checked again
        // before it joins the update lists.
        if (c->alive() && c->enableCalled_ && c->started_) Schedule(c);
    }
    pendingStarts_.clear();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void World::CallAwake(Component* c) {
    if (c->awoken_) return;
    c->awoken_ = true;
    c->Awake();
}

// OnEnable needs all of these together: the component awoken and enabled, its object active in the
// hierarchy, and no earlier OnEnable still in force. enableCalled_ records that last part and
// keeps OnEnable and OnDisable strictly paired. On a first enable the component goes through the
// Start queue; later ones put it straight back on its lists.
void World::CallEnable(Component* c) {
    if (c->enableCalled_ || !c->enabled_ || !c->awoken_) return;
    if (!c->gameObject_->activeInHierarchy_) return;
    c->enableCalled_ = true;
    c->OnEnable();
    // OnEnable may itself have destroyed or disabled the component, which must then not be
    // scheduled.
    if (!c->alive() || !c->enableCalled_) return;
    if (c->started_) Schedule(c);
    else QueueStart(c);
}

void World::CallDisable(Component* c) {
    if (!c->enableCalled_) return;
    // The flag and the list entries are cleared before the callback, so disabling the component
    // again from inside OnDisable returns at once.
    c->enableCalled_ = false;
    Unschedule(c);
    c->OnDisable();
}

void World::ActivateObjects(const std::vector<GameObject*>& objs) {
    // Whole tree first: every Awake, then every OnEnable, parents before children.
    std::vector<Ref<GameObject>> refs(objs.begin(), objs.end());
    // Any callback can destroy or deactivate objects further along, so each is looked up through
    // its Ref and its active flag read again in both passes. The inner loops go by index and
    // re-read the size, which takes in components added by an Awake or OnEnable.
    for (auto& r : refs) {
        GameObject* go = r.get();
        if (!go || !go->activeInHierarchy_) continue;
        for (size_t i = 0; i < go->components_.size(); ++i) {
            if (!go->activeInHierarchy_) break;
            CallAwake(go->components_[i].get());
        }
    }
    for (auto& r : refs) {
        GameObject* go = r.get();
        if (!go || !go->activeInHierarchy_) continue;
        for (size_t i = 0; i < go->components_.size(); ++i) {
            if (!go->activeInHierarchy_) break;
            CallEnable(go->components_[i].get());
        }
    }
}

void World::DeactivateObjects(const std::vector<GameObject*>& objs) {
    std::vector<Ref<GameObject>> refs(objs.begin(), objs.end());
    for (auto& r : refs) {
        GameObject* go = r.get();
        // An earlier OnDisable in this pass may have switched the object back on; it is then left
        // alone.
        if (!go || go->activeInHierarchy_) continue;
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            // Routines end when the object goes inactive, even those of a component that was
            // already disabled. Disabling only the component, through SetComponentEnabled, leaves
            // its routines running.
            StopRoutines(c);
            CallDisable(c);
        }
    }
}

// Updates the flags of a whole subtree and collects the objects that changed, parents before
// children, without calling anything. Callbacks run only afterwards, so they see a consistent
// tree. A child whose own activeSelf_ is false stays inactive when its parent is switched on and
// lands in neither list.
void World::RefreshActive(GameObject* go, bool parentActive, std::vector<GameObject*>& became,
                          std::vector<GameObject*>& lost) {
    bool now = !go->constructing_ && go->activeSelf_ && parentActive;
    if (now != go->activeInHierarchy_) {
        go->activeInHierarchy_ = now;
        (now ? became : lost).push_back(go);
    }
    for (Transform* ch : go->transform_->children_) RefreshActive(ch->gameObject(), now, became, lost);
}

void World::SetObjectActive(GameObject* go, bool on) {
    if (go->activeSelf_ == on) return;
    go->activeSelf_ = on;
    // During construction only the wish is recorded; FinishConstruction applies it when it
    // refreshes the tree.
    if (go->constructing_) return;
    Transform* p = go->transform_->parent_;
    std::vector<GameObject*> became, lost;
    RefreshActive(go, p ? p->gameObject()->activeInHierarchy_ : true, became, lost);
    if (!lost.empty()) DeactivateObjects(lost);
    if (!became.empty()) ActivateObjects(became);
}

void World::Reparent(Transform* t, Transform* parent) {
    GameObject* go = t->gameObject();
    if (t->parent_) {
        auto& sib = t->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), t), sib.end());
    } else {
        RemoveRoot(go);
    }
    t->parent_ = parent;
    if (parent) parent->children_.push_back(t);
    else AddRoot(go);
    t->MarkDirty();
    if (go->constructing_) return;
    // Under a parent that is still being constructed the activity is left as it is; that parent's
    // FinishConstruction recomputes it for the whole tree.
    if (parent && parent->gameObject()->constructing_) return;
    std::vector<GameObject*> became, lost;
    RefreshActive(go, parent ? parent->gameObject()->activeInHierarchy_ : true, became, lost);
    if (!lost.empty()) DeactivateObjects(lost);
    if (!became.empty()) ActivateObjects(became);
}

// While constructing_ is set, RefreshActive holds an object inactive. Clearing the flag on the
// whole subtree first lets a single refresh find all objects that become active, so
// ActivateObjects can run every Awake in the tree before the first OnEnable.
void World::FinishConstruction(GameObject* root) {
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->constructing_ = false;
        for (Transform* ch : g->transform_->children_) stack.push_back(ch->gameObject());
    }
    Transform* p = root->transform_->parent_;
    if (p && p->gameObject()->constructing_) return;  // the outer tree finishes it
    std::vector<GameObject*> became, lost;
    RefreshActive(root, p ? p->gameObject()->activeInHierarchy_ : true, became, lost);
    if (!became.empty()) ActivateObjects(became);
}

GameObject* World::NewGameObject(const std::string& name, Transform* parent, bool constructing) {
    auto* go = new GameObject(*this, name);
    // Construction is inherited from the parent, so a child made inside an unfinished tree stays
    // inactive until FinishConstruction reaches it through children_.
    go->constructing_ = constructing || (parent && parent->gameObject()->constructing_);
    go->transform_ = static_cast<Transform*>(go->Attach(CreateComponentOf<Transform>()));
    go->transform_->parent_ = parent;
    if (parent) {
        parent->children_.push_back(go->transform_);
    } else {
        AddRoot(go);
    }
    go->activeInHierarchy_ = !go->constructing_ && (!parent || parent->gameObject()->activeInHierarchy_);
    return go;
}

// On an active object a new component gets Awake and OnEnable right here, while its Start waits
// for the next RunPendingStarts. On an inactive or unfinished object nothing happens until
// ActivateObjects comes to it.
void World::OnComponentAttached(Component* c) {
    GameObject* go = c->gameObject_;
    if (go->constructing_ || !go->activeInHierarchy_) return;
    CallAwake(c);
    if (c->alive()) CallEnable(c);
}

void World::SetComponentEnabled(Component* c, bool on) {
    if (c->enabled_ == on) return;
    c->enabled_ = on;
    if (c->gameObject_->constructing_) return;
    if (on) CallEnable(c);
    else CallDisable(c);
}

void World::AddRoot(GameObject* go) { roots_.push_back(go); }
// Searched from the back: teardown removes the last root first, and new objects are the ones most
// often destroyed, so tearing down many roots stays linear.
void World::RemoveRoot(GameObject* go) {
    auto it = std::find(roots_.rbegin(), roots_.rend(), go);
    // Turns the reverse iterator into a forward one on the same element. For roots A, B, C and a
    // match on B, std::next moves to A, whose base() is the position of B.
    if (it != roots_.rend()) roots_.erase(std::next(it).base());
}

void World::MarkPersistent(GameObject* root) { root->persistent_ = true; }

// ---------------------------------------------------------------------------------------------
// Destroy

void World::Destroy(Object* obj, float delay) {
    if (!obj || !obj->alive()) return;
    if (delay > 0.0f) {
        // The due time is on the scaled clock, so a time scale of 0 holds the destroy back. The
        // object is not marked yet; that happens when ProcessDestroys calls Destroy again without
        // a delay.
        delayedDestroys_.push_back({time_ + delay, Ref<Object>(obj)});
        return;
    }
    if (dynamic_cast<Transform*>(obj)) {
        Debug::LogError("Destroying the transform component is not allowed; destroy the object instead.");
        return;
    }
    // Keeps an object from being queued twice in the same frame.
    if (obj->destroyRequested_) return;
    obj->destroyRequested_ = true;
    destroyQueue_.push_back(Ref<Object>(obj));
}

void World::DestroyImmediate(Object* obj) {
    if (!obj || !obj->alive()) return;
    if (auto* go = dynamic_cast<GameObject*>(obj)) DestroyNow(go);
    else if (auto* c = dynamic_cast<Component*>(obj)) DestroyComponentNow(c);
    // The memory stays until the end of the frame: the caller may be one of the object's own
    // callbacks or routines, and the rest of its step still reads the object.
}

void World::ProcessDestroys() {
    // Timed destroys that came due join this frame's pass.
    if (!delayedDestroys_.empty()) {
        size_t out = 0;
        for (size_t i = 0; i < delayedDestroys_.size(); ++i) {
            auto& d = delayedDestroys_[i];
            if (time_ + kTimeTolerance >= d.due) {
                if (Object* o = d.target.get()) Destroy(o);
            } else if (d.target) {
                // Entries not yet due are moved down in place; those whose target has died in the
                // meantime are dropped.
                delayedDestroys_[out++] = d;
            }
        }
        delayedDestroys_.resize(out);
    }
    // While this is set, Step and DestroyAll refuse to run, so callbacks cannot start a frame or a
    // second full teardown in the middle of the pass.
    destroying_ = true;
    // Destroys requested from OnDestroy are carried out in this same pass.
    for (size_t i = 0; i < destroyQueue_.size(); ++i) {
        Object* o = destroyQueue_[i].get();
        if (!o) continue;
        if (auto* go = dynamic_cast<GameObject*>(o)) DestroyNow(go);
        else if (auto* c = dynamic_cast<Component*>(o)) DestroyComponentNow(c);
    }
    destroyQueue_.clear();
    destroying_ = false;
    graveyard_.clear();
}

void World::ListComponent(Component* c) {
    if (c->classIndex_ >= 0) return;
    if (byClass_.size() <= c->classId_) byClass_.resize(c->classId_ + 1);
    auto& list = byClass_[c->classId_];
    c->classIndex_ = (int32_t)list.size();
    list.push_back(c);
}

void World::UnlistComponent(Component* c) {
    if (c->classIndex_ < 0) return;
    auto& list = byClass_[c->classId_];
    // The last entry fills the gap, which makes removal constant-time but does not keep the order:
    // taking B out of A, B, C, D leaves A, D, C. When c is itself the last entry, last and c are
    // the same object, so its index must be set to -1 after the other writes.
    Component* last = list.back();
    list[(size_t)c->classIndex_] = last;
    last->classIndex_ = c->classIndex_;
    list.pop_back();
    c->classIndex_ = -1;
}

// Routines and invokes are matched by raw pointer, so they have to be ended before the memory is
// freed and a new component can appear at the same address.
void World::ReleaseComponent(Component* c) {
    UnlistComponent(c);
    StopRoutines(c);
    CancelInvokes(c, nullptr);
    Unschedule(c);
    c->ReleaseSlot();
}

void World::DestroyComponentNow(Component* c) {
    GameObject* go = c->gameObject_;
    // Already being torn down, alone or with its object: that teardown finishes the job.
    if (c->tearingDown_ || go->tearingDown_) return;
    c->tearingDown_ = true;
    CallDisable(c);
    if (c->awoken_) c->OnDestroy();
    ReleaseComponent(c);
    auto& comps = go->components_;
    // Looked up only now, because the callbacks above may have added or removed components.
    // Ownership moves to graveyard_, so the component outlives the callback that may have asked
    // for its destruction.
    for (auto it = comps.begin(); it != comps.end(); ++it)
        if (it->get() == c) {
            graveyard_.push_back(std::move(*it));
            comps.erase(it);
            break;
        }
}

void World::DestroyChildrenNow(GameObject* go) {
    // Over a copy, last first: a child whose own teardown is under way (it may be the one that
    // destroys this parent) stays listed until that teardown unlinks it.
    std::vector<Transform*> kids = go->transform_->children_;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) DestroyNow((*it)->gameObject());
}

// Tears down an object depth first. All its components get OnDisable before the first gets
// OnDestroy, and OnDestroy goes only to those that had Awake. The object stays linked to its
// parent until the callbacks are done, so they can still look up the hierarchy. tearingDown_ makes
// a nested call for the same object return at once.
void World::DestroyNow(GameObject* go) {
    if (!go->alive() || go->tearingDown_) return;
    go->tearingDown_ = true;
    go->destroyRequested_ = true;
    // Children first.
    DestroyChildrenNow(go);
    ForSystems([go](WorldSystem* s) { s->OnObjectDestroyed(go); });
    for (size_t i = 0; i < go->components_.size(); ++i) CallDisable(go->components_[i].get());
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (c->awoken_) c->OnDestroy();
    }
    // OnDestroy may have added children; they go too.
    DestroyChildrenNow(go);
    for (auto& c : go->components_) ReleaseComponent(c.get());
    Transform* p = go->transform_->parent_;
    if (p) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), go->transform_), sib.end());
    } else {
        RemoveRoot(go);
    }
    go->transform_->parent_ = nullptr;
    go->ReleaseSlot();
    graveyard_.emplace_back(go);
}

void World::DestroyAll() {
    if (destroying_) {
        Debug::LogError("World::DestroyAll refused: objects of this world are already being destroyed "
                        "(it was called from an OnDestroy or OnDisable). Destroy what is left with "
                        "Destroy(object): the running pass carries those out too.");
        return;
    }
    destroying_ = true;
    while (!roots_.empty()) DestroyNow(roots_.back());
    destroying_ = false;
    graveyard_.clear();
    pendingStarts_.clear();
    destroyQueue_.clear();
}

// ---------------------------------------------------------------------------------------------
// Routines, delayed calls, asynchronous timers

Coroutine World::StartRoutine(Component* owner, Routine&& r) {
    if (!r) return {};
    if (!owner || !owner->alive() || !owner->gameObject_->activeInHierarchy_) {
        Debug::LogError("Coroutine couldn't be started because the game object '" +
                        (owner ? owner->name() : std::string("?")) + "' is inactive!");
        return {};
    }
    RoutineEntry e;
    e.id = ++nextRoutineId_;
    e.owner = owner;
    e.ownerRaw = owner;
    // From here on the entry owns the coroutine frame, so whoever ends the routine must destroy
    // the handle and clear it.
    e.handle = r.release();
    routines_.push_back(e);
    const uint64_t id = e.id;
    // Run up to the first wait inside this call.
    size_t idx = routines_.size() - 1;
    // While running is set, a stop request only marks the entry, because a coroutine frame must
    // not be destroyed while it executes. The code that resumed it destroys it afterwards.
    routines_[idx].running = true;
    Routine::Handle h = routines_[idx].handle;
    h.resume();
    // The routine may have started others and made the vector reallocate, so its entry is found
    // again by id. One that finished or was stopped before its first wait returns an empty
    // Coroutine.
    for (auto& x : routines_)
        if (x.id == id) {
            x.running = false;
            if (h.done() || x.stopped) {
                h.destroy();
                x.handle = {};
                x.stopped = true;
                return {};
            }
            return Coroutine{id};
        }
    return {};
}

void World::StopRoutine(Component* owner, Coroutine c) {
    for (auto& e : routines_)
        if (e.id == c.id && e.ownerRaw == owner && !e.stopped) {
            // The entry is only marked; RunRoutines erases it at the end of its pass, so the
            // indices stay valid while that loop runs.
            e.stopped = true;
            if (!e.running && e.handle) {
                e.handle.destroy();
                e.handle = {};
            }
        }
}

void World::StopRoutines(Component* owner) {
    for (auto& e : routines_)
        if (e.ownerRaw == owner && !e.stopped) {
            e.stopped = true;
            if (!e.running && e.handle) {
                e.handle.destroy();
                e.handle = {};
            }
        }
}

size_t World::runningRoutines() const {
    return (size_t)std::count_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.stopped; });
}

// Tells whether a suspended routine may go on. Each wait lasts at least until the next frame: a
// Wait::Frame begun in frame 10 is ready in frame 11, and so is a Wait::Seconds(0). Scaled and
// realtime waits compare against their own clocks, so only the latter end while the time scale is
// 0.
bool World::RoutineReady(const Routine::promise_type& p) const {
    if (p.frame >= frameCount_) return false;  // never in the frame the wait began
    switch (p.wait) {
        case WaitKind::Frame: return true;
        case WaitKind::Seconds: return time_ + kTimeTolerance >= p.until;
        case WaitKind::Realtime: return unscaledTime_ + kTimeTolerance >= p.until;
        case WaitKind::Until: return p.predicate && p.predicate();
        default: return true;
    }
}

void World::RunRoutines() {
    // The count is fixed up front: routines started during this pass have already run to their
    // first wait and are looked at again next frame.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        if (routines_[i].stopped) continue;
        Component* owner = routines_[i].owner.get();
        if (!owner || !owner->gameObject_->activeInHierarchy_) {
            routines_[i].stopped = true;
            routines_[i].handle.destroy();
            routines_[i].handle = {};
            continue;
        }
        Routine::Handle h = routines_[i].handle;
        if (!RoutineReady(h.promise())) continue;
        const uint64_t id = routines_[i].id;
        routines_[i].running = true;
        h.resume();
        // The vector may have grown while the routine ran: find the entry again.
        RoutineEntry* e = &routines_[i];
        if (e->id != id)
            for (auto& x : routines_)
                if (x.id == id) e = &x;
        e->running = false;
        if (h.done() || e->stopped) {
            h.destroy();
            e->handle = {};
            e->stopped = true;
        }
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return e.stopped; }),
                    routines_.end());
}

// A negative rate marks a one-time call; RunInvokes repeats those with a rate of 0 or more. A
// negative delay counts as 0.
void World::AddInvoke(Component* owner, const std::string& method, float delay, float rate) {
    invokes_.push_back({Ref<Component>(owner), owner, method, time_ + std::max(0.0f, delay), rate});
}

void World::CancelInvokes(Component* owner, const std::string* method) {
    // Entries are only marked, since a method called by RunInvokes may cancel while that loop is
    // on the vector. A null method matches all of the owner's entries.
    for (auto& e : invokes_)
        if (e.ownerRaw == owner && (!method || e.method == *method)) e.cancelled = true;
}

bool World::HasInvoke(const Component* owner, const std::string* method) const {
    for (auto& e : invokes_)
        if (!e.cancelled && e.ownerRaw == owner && (!method || e.method == *method) && e.owner) return true;
    return false;
}

void World::RunInvokes() {
    const size_t n = invokes_.size();
    for (size_t i = 0; i < n; ++i) {
        if (invokes_[i].cancelled) continue;
        if (time_ + kTimeTolerance < invokes_[i].due) continue;
        Component* c = invokes_[i].owner.get();
        if (!c) {
            invokes_[i].cancelled = true;
            continue;
        }
        // Copied because the called method may add invokes, and a reallocation would leave a
        // reference dangling.
        std::string method = invokes_[i].method;
        // The next due time is set before the call, so the method can cancel its own repetition.
        // It counts from the previous due time, not from now, so lateness does not build up: due
        // at 2.0 with a rate of 0.5 and run at 2.01, it is next due at 2.5. Each entry fires at
        // most once per pass.
        if (invokes_[i].rate >= 0.0f) invokes_[i].due += std::max(invokes_[i].rate, 1e-4f);
        else invokes_[i].cancelled = true;
        if (!TypeRegistry::Get().Call(c, method))
            Debug::LogError("Trying to Invoke method: " + c->name() + "." + method + " couldn't be called.");
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const InvokeEntry& e) { return e.cancelled; }),
                   invokes_.end());
}

void World::AddAsyncDelay(double seconds, std::coroutine_handle<> h) {
    // Uses the unscaled clock, so these delays keep running while the time scale is 0.
    async_.push_back({unscaledTime_ + std::max(0.0, seconds), h});
}

void World::RunAsync() {
    if (async_.empty()) return;
    // Continuations due now, in the order their delays were set; new delays wait for a later frame.
    std::vector<std::coroutine_handle<>> due;
    size_t out = 0;
    for (size_t i = 0; i < async_.size(); ++i) {
        if (unscaledTime_ + kTimeTolerance >= async_[i].due) due.push_back(async_[i].handle);
        else async_[out++] = async_[i];
    }
    async_.resize(out);
    // Resumed only after async_ is settled, because a continuation may reach another Delay and
    // append to it. No handle is destroyed here: a Task does not suspend at its end, so its frame
    // frees itself.
    for (auto h : due) h.resume();
}

// ---------------------------------------------------------------------------------------------
// Queries, application events, layers

GameObject* World::Find(const std::string& name) const {
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (!g->activeInHierarchy_ || g->IsBeingDestroyed()) continue;
        if (g->name_ == name) return g;
        auto& ch = g->transform_->children_;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (!g->activeInHierarchy_ || g->IsBeingDestroyed()) continue;
        if (g->tag_ == tag) out.push_back(g);
        auto& ch = g->transform_->children_;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    return out;
}

void World::SetApplicationPause(bool paused) {
    CurrentScope scope(this);
    for (Component* c : FindObjectsOfType<Component>()) {
        // An earlier callback may have destroyed this component, so it is checked just before its
        // own call. Pause skips components that are not enabled, while ApplicationQuit below
        // reaches those as well.
        Ref<Component> r(c);
        if (r && c->enabled()) c->OnApplicationPause(paused);
    }
    ForSystems([paused](WorldSystem* s) { s->OnApplicationPause(paused); });
}

void World::ApplicationQuit() {
    CurrentScope scope(this);
    for (Component* c : FindObjectsOfType<Component>()) {
        Ref<Component> r(c);
        if (r) c->OnApplicationQuit();
    }
    ForSystems([](WorldSystem* s) { s->OnApplicationQuit(); });
    quitRequested_ = true;
}

bool World::AnySingleInstanceAlive() const {
    for (auto& [t, r] : instances_)
        if (r.object) return true;
    return false;
}

int World::NameToLayer(const std::string& name) const {
    // Unnamed layers are skipped, so an empty name gives -1 and does not match the first free
    // slot. If two layers share a name, the lower index wins.
    for (int i = 0; i < 32; ++i)
        if (!layerNames_[(size_t)i].empty() && layerNames_[(size_t)i] == name) return i;
    return -1;
}

std::string World::LayerToName(int layer) const {
    return layer >= 0 && layer < 32 ? layerNames_[(size_t)layer] : std::string();
}

void World::SetLayerName(int layer, const std::string& name) {
    if (layer >= 0 && layer < 32) layerNames_[(size_t)layer] = name;
}

int LayerMask::GetMask(std::initializer_list<std::string> names) {
    int mask = 0;
    for (auto& n : names) {
        int l = NameToLayer(n);
        // Unknown names add nothing to the mask. Layers 0 and 5 give 1 | 32 = 33.
        if (l >= 0) mask |= 1 << l;
    }
    return mask;
}

void Destroy(Object* obj, float delay) {
    if (World* w = World::Current()) w->Destroy(obj, delay);
}
void DestroyImmediate(Object* obj) {
    if (World* w = World::Current()) w->DestroyImmediate(obj);
}
void DontDestroyOnLoad(GameObject* root) {
    // The mark goes on the topmost ancestor, so passing a nested object keeps its whole tree.
    if (root) root->world().MarkPersistent(root->transform()->root()->gameObject());
}

}  // namespace engine
