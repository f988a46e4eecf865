// The World owns everything that runs: objects, time, the scheduler, systems, single instances.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"

namespace engine {

// A subsystem stepped by the frame loop (physics, input, tweens, animators, rendering...).
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void PhysicsStep(float fixedDeltaTime) {}  // step 3, after FixedUpdate
    virtual void InputPhase() {}                       // step 4
    virtual void TweenPhase(float deltaTime) {}        // step 7
    virtual void AnimationPhase(float deltaTime) {}    // step 8, before LateUpdate
    virtual void EndOfFrame() {}                       // step 9, after destroys
    virtual void OnApplicationPause(bool paused) {}    // after the components' own
    virtual void OnApplicationQuit() {}                // after the components' own
    virtual void OnObjectDestroyed(GameObject* go) {}  // while the object still exists
    virtual int order() const { return 0; }            // lower runs first within a phase
};

struct WorldOptions {
    std::string saveFolder;  // where the settings live (data/Settings.h); empty: the working folder
    std::string dataRoot;    // the folder holding Resources/
    uint32_t randomSeed = 1;  // seeds RandomIndex: a run recorded with its seed picks the same again
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world game code talks to (the latest one made, until it is destroyed).
    static World* Current() { return current_; }
    void MakeCurrent() { current_ = this; }
    // Makes `world` current for a scope (if given) and puts the world that was current back at its
    // end; when none was, the scope's own world stays current.
    class CurrentScope {
    public:
        explicit CurrentScope(World* world = nullptr) : previous_(current_), world_(world) {
            if (world) current_ = world;
        }
        ~CurrentScope() { current_ = previous_ ? previous_ : world_; }
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        World* previous_;
        World* world_;
    };

    const WorldOptions& options() const { return options_; }
    void set_saveFolder(const std::string& f) { options_.saveFolder = f; }
    void set_dataRoot(const std::string& d) { options_.dataRoot = d; }

    // ---- frame loop ----
    // One frame. Refused, with an error naming the fix, from inside this world's own step or
    // while it tears its objects down (a callback wanting a frame to pass waits for the next one).
    void Step(float dt);
    std::function<void()> renderHook;  // set by the app; runs in step 8 after LateUpdate
    void RunPendingStarts();

    // ---- time ----
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    uint64_t frameCount() const { return frameCount_; }
    double fixedTime() const { return fixedTime_; }
    bool inFixedStep() const { return inFixedStep_; }
    float timeScale = 1.0f;
    // A hit-stop: game time runs at `scale` of timeScale for `seconds` of real time. It never
    // writes timeScale, so a pause set while it runs is still there when it ends.
    void HitStop(float seconds, float scale);
    float hitStopLeft() const { return hitStopLeft_; }
    float fixedDeltaTime = 0.02f;
    static constexpr float kMaxDeltaTime = 1.0f / 3.0f;
    static constexpr int kMaxFixedStepsPerFrame = 8;
    static constexpr double kTimeTolerance = 1e-5;

    // ---- objects ----
    const std::vector<GameObject*>& roots() const { return roots_; }
    void FinishConstruction(GameObject* root);
    void Destroy(Object* obj, float delay = 0.0f);
    void DestroyImmediate(Object* obj);
    // Destroys every object now. Refused, with an error naming the fix, while objects are already
    // being destroyed (from an OnDestroy or OnDisable during a destroy pass or another DestroyAll).
    void DestroyAll();
    bool stepping() const { return stepping_; }
    bool destroying() const { return destroying_; }
    template <class T> T* FindObjectOfType(bool includeInactive = false) const;
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    // The objects FindObjectsOfType finds, in no set order, from the world's lists of components by
    // class instead of a walk of the scene: for what is looked up every frame and needs no order.
    template <class T> std::vector<T*> FindObjectsOfTypeAnyOrder(bool includeInactive = false) const;
    template <class T> T* FindObjectOfTypeAnyOrder(bool includeInactive = false) const;
    GameObject* Find(const std::string& name) const;  // active objects only
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;

    // ---- application events ----
    void SetApplicationPause(bool paused);
    void ApplicationQuit();
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // ---- systems, services and single instances ----
    template <class T> T& GetSystem();
    template <class T> T* FindSystem() const;
    // Plain services created on first use and owned by the world (panel stack, event bus...).
    template <class T> T& Service();
    template <class T> bool HasService() const { return services_.count(typeid(T)) != 0; }
    template <class T> T* FindService() const {
        auto it = services_.find(typeid(T));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    // Class-wide single instances, reached through InstanceSlot<T>: the object, held weakly, and the
    // class's quit flag (set when its instance must read as none for good).
    struct InstanceRecord {
        Ref<Object> object;
        bool applicationIsQuit = false;
    };
    template <class T> InstanceRecord& InstanceRecordOf() { return instances_[typeid(T)]; }
    bool AnySingleInstanceAlive() const;

    // ---- screen (pixels; the app sets it from the window, tests and headless runs keep the default) ----
    int screenWidth = 720;
    int screenHeight = 1280;
    float screenDpi = 160.0f;

    // ---- chance: the one source of randomness for the game, the same on every platform ----
    // In [0, count); 0 when count < 1.
    int RandomIndex(int count);

    // ---- layers ----
    int NameToLayer(const std::string& name) const;
    std::string LayerToName(int layer) const;
    void SetLayerName(int layer, const std::string& name);

    // Routines alive now (stopped ones are gone by the end of the routine phase).
    size_t runningRoutines() const;

private:
    friend class Component;
    friend class GameObject;
    friend class Transform;
    friend struct Delay;
    friend void DontDestroyOnLoad(GameObject* root);

    // ---- engine internals: the scheduler and object bookkeeping behind Component and GameObject ----
    Coroutine StartRoutine(Component* owner, Routine&& r);
    void StopRoutine(Component* owner, Coroutine c);
    void StopRoutines(Component* owner);
    void AddInvoke(Component* owner, const std::string& method, float delay, float rate);
    void CancelInvokes(Component* owner, const std::string* method);
    bool HasInvoke(const Component* owner, const std::string* method) const;
    void AddAsyncDelay(double seconds, std::coroutine_handle<> h);

    GameObject* NewGameObject(const std::string& name, Transform* parent, bool constructing);
    void OnComponentAttached(Component* c);
    void ListComponent(Component* c);
    void UnlistComponent(Component* c);
    template <class T, class F> void EachOfType(bool includeInactive, F&& f) const;
    void SetComponentEnabled(Component* c, bool on);
    void SetObjectActive(GameObject* go, bool on);
    void Reparent(Transform* t, Transform* parent);
    void MarkPersistent(GameObject* root);

    struct RoutineEntry {
        uint64_t id;
        Ref<Component> owner;
        Component* ownerRaw;
        Routine::Handle handle;
        bool running = false;
        bool stopped = false;
    };
    struct InvokeEntry {
        Ref<Component> owner;
        const Component* ownerRaw;
        std::string method;
        double due;
        float rate;  // < 0: once
        bool cancelled = false;
    };
    struct AsyncEntry {
        double due;
        std::coroutine_handle<> handle;
    };
    struct DelayedDestroy {
        double due;
        Ref<Object> target;
    };

    void RunList(UpdateLoop loop);
    void CompactLists();
    void Schedule(Component* c);
    void Unschedule(Component* c);
    void QueueStart(Component* c);
    void CallAwake(Component* c);
    void CallEnable(Component* c);
    void CallDisable(Component* c);
    void RefreshActive(GameObject* go, bool parentActive, std::vector<GameObject*>& became, std::vector<GameObject*>& lost);
    void ActivateObjects(const std::vector<GameObject*>& objs);
    void DeactivateObjects(const std::vector<GameObject*>& objs);
    void DestroyNow(GameObject* go);
    void DestroyChildrenNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void ReleaseComponent(Component* c);
    void ProcessDestroys();
    void RunRoutines();
    void RunInvokes();
    void RunAsync();
    bool RoutineReady(const Routine::promise_type& p) const;
    template <class T> void Collect(GameObject* go, bool includeInactive, std::vector<T*>& out, bool firstOnly) const;
    void AddRoot(GameObject* go);
    void RemoveRoot(GameObject* go);

    static World* current_;
    WorldOptions options_;
    uint64_t randomState_ = 0;

    double time_ = 0, unscaledTime_ = 0, fixedTime_ = 0;
    float hitStopLeft_ = 0, hitStopScale_ = 1;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0;
    double fixedAccumulator_ = 0;
    uint64_t frameCount_ = 0;
    bool inFixedStep_ = false;
    bool quitRequested_ = false;

    std::vector<GameObject*> roots_;
    std::vector<std::vector<Component*>> byClass_;  // every component, by class id (0: classes asked by dynamic_cast)
    std::array<std::vector<Component*>, kUpdateLoops> lists_;  // by UpdateLoop
    bool listsDirty_ = false;
    bool runningAList_ = false;            // RunList is walking the list of runningLoop_
    UpdateLoop runningLoop_ = UpdateLoop::Update;
    std::vector<Component*> arrivals_;     // scheduled into the running list; appended after it
    std::vector<Ref<Component>> pendingStarts_;
    std::vector<Ref<Object>> destroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<std::unique_ptr<Object>> graveyard_;  // freed after the destroy pass
    bool destroying_ = false;  // a destroy pass or DestroyAll is under way
    bool stepping_ = false;

    std::vector<RoutineEntry> routines_;
    uint64_t nextRoutineId_ = 0;
    std::vector<InvokeEntry> invokes_;
    std::vector<AsyncEntry> async_;

    std::vector<std::pair<std::type_index, std::unique_ptr<WorldSystem>>> systems_;
    std::vector<WorldSystem*> systemOrder_;
    bool systemsChanged_ = false;
    template <class F> void ForSystems(F&& f);
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<std::type_index> serviceOrder_;
    std::unordered_map<std::type_index, InstanceRecord> instances_;
    std::array<std::string, 32> layerNames_;
};

// Time of the current world, read like the usual engine statics.
struct Time {
    static float deltaTime() { return World::Current()->deltaTime(); }
    static float unscaledDeltaTime() { return World::Current()->unscaledDeltaTime(); }
    static float time() { return (float)World::Current()->time(); }
    static double timeAsDouble() { return World::Current()->time(); }
    static float unscaledTime() { return (float)World::Current()->unscaledTime(); }
    static float fixedDeltaTime() { return World::Current()->fixedDeltaTime; }
    static float timeScale() { return World::Current()->timeScale; }
    static void set_timeScale(float s) { World::Current()->timeScale = s; }
    static uint64_t frameCount() { return World::Current()->frameCount(); }
};

struct Screen {
    static int width() { return World::Current()->screenWidth; }
    static int height() { return World::Current()->screenHeight; }
    static float dpi() { return World::Current()->screenDpi; }
};

struct LayerMask {
    static int NameToLayer(const std::string& name) { return World::Current()->NameToLayer(name); }
    static std::string LayerToName(int layer) { return World::Current()->LayerToName(layer); }
    // Mask with the bits of the named layers.
    static int GetMask(std::initializer_list<std::string> names);
};

// ---- templates ---------------------------------------------------------------------------

template <class T>
void World::Collect(GameObject* go, bool includeInactive, std::vector<T*>& out, bool firstOnly) const {
    if (go->IsBeingDestroyed() || go->underConstruction()) return;
    if (!includeInactive && !go->activeInHierarchy()) return;
    for (auto& c : go->components()) {
        if (auto* t = ComponentAs<T>(c.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    }
    for (Transform* ch : go->transform()->children()) {
        Collect(ch->gameObject(), includeInactive, out, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (GameObject* r : roots_) {
        Collect(r, includeInactive, out, true);
        if (!out.empty()) return out.front();
    }
    return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (GameObject* r : roots_) Collect(r, includeInactive, out, false);
    return out;
}

// Calls f(T*) for each component of type T the scene walk would find, class list by class list.
template <class T, class F>
void World::EachOfType(bool includeInactive, F&& f) const {
    for (const auto& list : byClass_) {
        if (list.empty()) continue;
        // A list holds one class, so its first component answers for all (but the unknown ones).
        const bool unknown = list.front()->classId_ == 0;
        if (!unknown && !ComponentAs<T>(list.front())) continue;
        for (Component* c : list) {
            T* t;
            if constexpr (std::is_base_of_v<Component, T>) t = unknown ? ComponentAs<T>(c) : static_cast<T*>(c);
            else t = ComponentAs<T>(c);
            if (!t) continue;
            const GameObject* go = c->gameObject_;
            if (!includeInactive && !go->activeInHierarchy()) continue;
            bool skip = false;  // the walk skips whole trees being destroyed or still being built
            for (const Transform* p = go->transform(); p && !skip; p = p->parent())
                skip = p->gameObject()->destroyRequested_ || p->gameObject()->underConstruction();
            if (!skip) f(t);
        }
    }
}

template <class T>
std::vector<T*> World::FindObjectsOfTypeAnyOrder(bool includeInactive) const {
    std::vector<T*> out;
    EachOfType<T>(includeInactive, [&](T* t) { out.push_back(t); });
    return out;
}

template <class T>
T* World::FindObjectOfTypeAnyOrder(bool includeInactive) const {
    T* found = nullptr;
    EachOfType<T>(includeInactive, [&](T* t) {
        if (!found) found = t;
    });
    return found;
}

template <class T>
T& World::GetSystem() {
    for (auto& [t, s] : systems_)
        if (t == typeid(T)) return static_cast<T&>(*s);
    auto sys = std::make_unique<T>(*this);
    T& ref = *sys;
    systems_.emplace_back(typeid(T), std::move(sys));
    systemsChanged_ = true;  // joins the phase order at the next phase, never inside a running loop
    return ref;
}

template <class T>
T* World::FindSystem() const {
    for (auto& [t, s] : systems_)
        if (t == typeid(T)) return static_cast<T*>(s.get());
    return nullptr;
}

template <class T>
T& World::Service() {
    auto it = services_.find(typeid(T));
    if (it != services_.end()) return *static_cast<T*>(it->second.get());
    std::shared_ptr<T> s;
    if constexpr (std::is_constructible_v<T, World&>) s = std::make_shared<T>(*this);
    else s = std::make_shared<T>();
    T& ref = *s;
    services_.emplace(typeid(T), std::move(s));
    serviceOrder_.push_back(typeid(T));
    return ref;
}

// The one way to a class's single instance (`_instance`, `Instance`), kept in the current world.
// A class picks its rule where it registers: ClaimFirst (an earlier live instance stays) or
// ClaimLast (the one made last wins); Quit() is its quit flag, after which Get() yields none.
// Destruction clears nothing: a destroyed instance stays in the slot and reads as none.
template <class T>
struct InstanceSlot {
    static T* Get() {
        World* w = World::Current();
        if (!w) return nullptr;
        World::InstanceRecord& r = w->InstanceRecordOf<T>();
        return r.applicationIsQuit ? nullptr : static_cast<T*>(r.object.get());
    }
    // True when this claim took the slot: it was empty or its object is gone (the quit flag does
    // not stop a claim, it only hides the instance).
    static bool ClaimFirst(T* p) {
        World::InstanceRecord& r = World::Current()->InstanceRecordOf<T>();
        if (r.object) return false;
        r.object = Ref<Object>(p);
        return true;
    }
    static void ClaimLast(T* p) { World::Current()->InstanceRecordOf<T>().object = Ref<Object>(p); }
    // Empties the slot when `p` holds it, so a later claim can take it.
    static void Release(T* p) {
        World::InstanceRecord& r = World::Current()->InstanceRecordOf<T>();
        if (r.object.get() == p) r.object = Ref<Object>();
    }
    static void Quit() { World::Current()->InstanceRecordOf<T>().applicationIsQuit = true; }

    // Read like a field: `Army::Instance->...`, `ModelParent* army = ModelParent::Instance`.
    T* get() const { return Get(); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
};

template <class F>
void World::ForSystems(F&& f) {
    if (systemsChanged_) {
        systemOrder_.clear();
        for (auto& [t, s] : systems_) systemOrder_.push_back(s.get());
        std::stable_sort(systemOrder_.begin(), systemOrder_.end(),
                         [](WorldSystem* a, WorldSystem* b) { return a->order() < b->order(); });
        systemsChanged_ = false;
    }
    const size_t n = systemOrder_.size();
    for (size_t i = 0; i < n; ++i) f(systemOrder_[i]);
}

// Finds in the current world.
template <class T>
T* FindObjectOfType(bool includeInactive = false) { return World::Current()->FindObjectOfType<T>(includeInactive); }
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) { return World::Current()->FindObjectsOfType<T>(includeInactive); }

}  // namespace engine
