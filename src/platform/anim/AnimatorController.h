// Animation controller asset: parameters, states, transitions and the clips they play.
// Loaded from JSON (data/Resources/Animations/*.json); shared read-only by every Animator using it.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Reflection.h"
#include "platform/data/Asset.h"

namespace engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
// "bool", "float", "int" or "trigger", as controller files write them.
const char* ParameterTypeName(AnimatorParameterType t);

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    int parameter = -1;  // index into the controller's parameters
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
};

struct AnimatorTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState;  // state index, or kAnyState
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;  // normalized
    float duration = 0.0f;  // only instant transitions are played
    // Any-state transitions skip their own destination unless this is set (a held bool would restart it each frame).
    bool canTransitionToSelf = false;
};

struct AnimationEvent {
    float time = 0.0f;  // seconds into the clip
    std::string function;
};

// A key of a property track: up to four floats (float, bool, colour, vector values).
struct AnimationKey {
    float time = 0.0f;
    float v[4] = {0, 0, 0, 0};
};

struct AnimationTrack {
    std::string path;       // child path from the animator's object ("" = the object itself)
    std::string component;  // reflected type name
    std::string field;      // reflected field or property name
    int width = 1;          // floats per key value
    bool boolValues = false;
    std::vector<AnimationKey> keys;  // ascending times

    // Value at clip time `t` (linear between keys; bools step), written into out[0..width).
    void Sample(float t, float out[4]) const;
};

struct AnimationClip {
    std::string name;
    float length = 1.0f;                // seconds, > 0
    std::vector<AnimationEvent> events;  // sorted by time
    std::vector<AnimationTrack> tracks;
};

struct AnimatorState {
    std::string name;
    int clip = -1;  // index into clips, -1: an empty state of 1 second
    bool loop = true;
    float speed = 1.0f;
};

class AnimatorController : public Asset {
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<AnimationClip> clips;
    int defaultState = 0;
    std::string sourceFile;  // for messages

    int FindParameter(const std::string& name) const;
    int FindState(const std::string& name) const;
    int FindClip(const std::string& name) const;
    const AnimationClip* ClipOf(int state) const;
    float LengthOf(int state) const;

    // Builds the lookup tables after the lists are filled (the parser calls it).
    void Index();

private:
    std::unordered_map<std::string, int> parameterIndex_, stateIndex_, clipIndex_;
};

// Parses a controller; on failure returns null and sets `error` to "<file>: <json path>: <problem>".
std::shared_ptr<AnimatorController> ParseAnimatorController(const Json& j, const std::string& fileForErrors,
                                                            std::string& error);
// Reads and parses a controller file.
std::shared_ptr<AnimatorController> LoadAnimatorControllerFile(const std::string& path, std::string& error);

}  // namespace engine
