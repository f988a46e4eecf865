/*
 * Two components set animator parameters as their object comes up: one fires a named trigger in
 * Awake, the other selects a numbered action in Start. Both do nothing when no animator is found.
 */
#include "effects/AnimatorTool.h"

#include "platform/core/Debug.h"

using namespace engine;

namespace Scripts::TamskGameKit::Tools {

void AnimatorTool::Awake() {
    if (awakeTrigger.empty()) return;  // nothing named: nothing to fire
    if (Animator* a = GetComponentInChildren<Animator>()) a->SetTrigger(awakeTrigger);
}

void AnimatorTool::Reflect(Type<AnimatorTool>& t) { t.base<Component>().field("awakeTrigger", &AnimatorTool::awakeTrigger); }

}  // namespace Scripts::TamskGameKit::Tools

namespace Scripts::TamskGameKit::Utils {

void SimpleAnimatorNPC::Start() {
    // The animator is cached before the first action, since SetSpecialAction returns early without
    // it; a call made ahead of Start is therefore ignored unless the field was set.
    animator = GetComponent<Animator>();
    SetSpecialAction(originAction);
}

void SimpleAnimatorNPC::SetSpecialAction(int id) {
    Animator* a = animator.get();
    if (!a) return;  // no controller on this object: no action to play
    a->SetFloat("Blend", 1.0f);
    a->SetTrigger("ActionTrigger");
    a->SetInteger("Action", id);
}

void SimpleAnimatorNPC::Reflect(Type<SimpleAnimatorNPC>& t) {
    t.base<Component>().field("originAction", &SimpleAnimatorNPC::originAction);
}

}  // namespace Scripts::TamskGameKit::Utils
