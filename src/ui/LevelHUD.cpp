/*
 * Keeps a number over a moving target: each frame the image takes the target's x and z and eases
 * toward a height that can grow with the army. Counting and fading run as tweens beside that, so
 * they work on a static object too.
 */
#include "ui/LevelHUD.h"

#include <cmath>

#include "army/ModelParent.h"
#include "platform/tween/Tween.h"

using namespace engine;

void LevelHUD::Start() {
    if (Transform* p = playerImage.get()) orginY = p->position().y;
}

void LevelHUD::Update() {
    // A static one neither follows nor destroys itself when its target goes.
    if (isStaticObj) return;
    Transform* target = moveTaget.get();
    if (!target || target->IsBeingDestroyed()) {
        Destroy(gameObject());
        return;
    }
    Transform* image = playerImage.get();
    if (!image) return;
    float targetY = orginY;
    // The cast keeps an empty list from wrapping around. From a resting height of 2, 11 children
    // give 2 + 10 * 0.3 = 5.
    if (isNeedMoveByChildCount)
        if (ModelParent* army = ModelParent::Instance.get()) targetY = orginY + ((int)army->childList.size() - 1) * 0.3f;
    const Vector3 at = target->position();
    const Vector3 now = image->position();
    // A 0.02 s frame closes 6% of the gap; the cap stops a long frame at the target.
    const float k = std::min(Time::deltaTime() * 3.0f, 1.0f);
    image->set_position({at.x, Mathf::Lerp(now.y, targetY, k), at.z});
}

void LevelHUD::UpdateLevelText(float start, float end) {
    Ref<Text> text = levelText;
    Tweens::Float(start, end, 0.1f, [text](float v) {
        if (Text* t = text.get()) t->text = std::to_string((long long)std::floor(v));
    }).SetTarget(this);
}

void LevelHUD::Fadeout() {
    CanvasGroup* group = cg.get();
    if (!group) return;
    // The tween holds a reference, not a pointer, so the object may be gone when the fade ends.
    Ref<GameObject> obj = group->gameObject();
    TweenFade(group, 0.0f, fadeoutDuration).OnComplete([obj] {
        if (GameObject* g = obj.get()) g->SetActive(false);
    });
}

void LevelHUD::ShowAgain() {
    CanvasGroup* group = cg.get();
    if (!group) return;
    // Also when it looks fully shown: a fade started earlier in the same call has not lowered the
    // alpha yet, and would hide the total once it runs.
    KillTweens(group);
    group->set_alpha(1.0f);
    group->gameObject()->SetActive(true);
}

void LevelHUD::Reflect(Type<LevelHUD>& t) {
    t.base<Component>()
        .field("levelText", &LevelHUD::levelText)
        .field("moveTaget", &LevelHUD::moveTaget)
        .field("playerImage", &LevelHUD::playerImage)
        .field("cg", &LevelHUD::cg)
        .field("isNeedMoveByChildCount", &LevelHUD::isNeedMoveByChildCount)
        .field("isStaticObj", &LevelHUD::isStaticObj)
        .method("Fadeout", &LevelHUD::Fadeout);
}
