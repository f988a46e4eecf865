// Animator: plays an AnimatorController on its object; clip events call methods by name,
// property tracks write reflected fields. Stepped by AnimatorSystem before LateUpdate.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace engine {

struct AnimatorStateInfo {
    std::string name;
    float normalizedTime = 0.0f;  // 1.5: half-way through the second loop
    float length = 0.0f;          // seconds
    float speed = 1.0f;
    bool loop = false;
    bool IsName(const std::string& n) const { return !name.empty() && name == n; }
};

class Animator : public Component {
public:
    std::shared_ptr<AnimatorController> controller;
    float speed = 1.0f;

    void SetBool(const std::string& name, bool value);
    void SetFloat(const std::string& name, float value);
    void SetInteger(const std::string& name, int value);
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool GetBool(const std::string& name);
    float GetFloat(const std::string& name);
    int GetInteger(const std::string& name);
    bool HasParameter(const std::string& name) const;

    // Jumps to `state` at `normalizedTime` (restarting it when it is already playing). Layer -1 or 0.
    void Play(const std::string& state, int layer = -1, float normalizedTime = 0.0f);
    bool HasState(int layer, const std::string& state) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    const std::string& currentStateName() const;
    float currentNormalizedTime() const;

    // One evaluation: transitions, then time, events and tracks. AnimatorSystem calls it each frame.
    void Evaluate(float deltaTime);
    // Back to the controller's default state and parameter values.
    void Rebind();

    void OnEnable() override;

    static void Reflect(Type<Animator>& t);

private:
    friend class AnimatorSystem;
    struct ParamValue {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };
    struct TrackBinding {
        Ref<Component> target;
        const FieldInfo* field = nullptr;
        bool resolved = false;
    };

    bool EnsureBound();
    ParamValue* Param(const std::string& name, AnimatorParameterType want, const char* op);
    bool ConditionsHold(const AnimatorTransition& t) const;
    bool ExitTimeReached(const AnimatorTransition& t) const;
    bool TakeTransition();
    void EnterState(int state, float normalizedTime);
    void FireEvents(double from, double to);
    void SampleTracks();
    bool ResolveTrack(const AnimationTrack& track, TrackBinding& b);
    void WarnOnce(const std::string& message, bool error = false);

    std::shared_ptr<AnimatorController> bound_;
    std::vector<ParamValue> params_;
    int state_ = -1;
    double time_ = 0.0;         // seconds since the state was entered (not wrapped)
    uint64_t playSerial_ = 0;    // bumped by every state entry; events stop when it changes
    std::vector<TrackBinding> bindings_;
    std::unordered_set<std::string> warned_;
    bool registered_ = false;
};

// Steps every active animator once per frame, in the animation phase (scaled time).
class AnimatorSystem : public WorldSystem {
public:
    explicit AnimatorSystem(World& world) : world_(world) {}
    void Add(Animator* a);
    void AnimationPhase(float deltaTime) override;
    size_t count() const { return animators_.size(); }

private:
    World& world_;
    std::vector<Ref<Animator>> animators_;
};

// Registers Animator (and the controller's resource loader once resources exist). Idempotent.
void RegisterAnimTypes(TypeRegistry& r);

}  // namespace engine
