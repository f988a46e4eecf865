// Small components that start an animation when their object comes into being.
#pragma once

#include <string>

#include "platform/anim/Animator.h"
#include "platform/core/World.h"

namespace Scripts::TamskGameKit::Tools {

// Fires one named trigger on the first animator of its object or a child, at creation.
class AnimatorTool : public engine::Component {
public:
    std::string awakeTrigger;

    void Awake() override;

    static void Reflect(engine::Type<AnimatorTool>& t);
};

}  // namespace Scripts::TamskGameKit::Tools

namespace Scripts::TamskGameKit::Utils {

// A background character that plays one of its numbered special actions from its first frame.
class SimpleAnimatorNPC : public engine::Component {
public:
    int originAction = 0;
    engine::Ref<engine::Animator> animator;

    void Start() override;
    void SetSpecialAction(int id);

    static void Reflect(engine::Type<SimpleAnimatorNPC>& t);
};

}  // namespace Scripts::TamskGameKit::Utils
