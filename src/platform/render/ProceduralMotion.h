// Motion the renderer gives a model from its animator's current state, so units look alive
// without skeletal clips. It changes only the drawn matrix, never the game's transforms.
#pragma once

#include <string>

#include "platform/math/Math.h"

namespace engine {

enum class MotionKind { None, Run, Attack, Dead, Cheer, Spin, Slump, Sway };

// "Run" in the state name bobs, "Attack" swings, "Dead" falls over; the numbered special actions
// of background characters ("Action0" to "Action3") cheer, spin, slump and sway.
MotionKind MotionForState(const std::string& stateName);

// The pose offset in the animator object's local space (pivot at its origin, the feet).
// `normalizedTime` counts loops (1.5 = half-way through the second one).
engine::Matrix4x4 MotionMatrix(MotionKind kind, float normalizedTime);

}  // namespace engine
