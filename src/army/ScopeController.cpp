/*
 * Keeps a ground ring centred under its group and eases its size toward 0.1 per unit, frame by
 * frame. Update picks the source of position and count by scopeType; for enemies, a centre of
 * exactly zero means nobody is left and starts a one-time fade that ends in destruction.
 * CheckChild is a separate trigger on the group object: it fades the ring it refers to but does
 * not destroy it. Both go through FadeRingMaterial, and both guard it with their own fadeStarted_
 * flag because Update would otherwise restart it.
 */
#include "army/ScopeController.h"

#include <algorithm>
#include <cstdio>

#include "army/ModelParent.h"
#include "combat/Enemy.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace {
constexpr float kScalePerUnit = 0.1f;
constexpr float kFadeTime = 0.5f;
// Must stay longer than kFadeTime: the ring is gone at 0.6 s, 0.1 s after its alpha has reached 0.
constexpr float kDestroyDelay = 0.6f;

std::string PointText(const Vector3& p) {
    char text[96];
    // Very large coordinates can need more than 95 characters; snprintf then cuts the text instead
    // of overrunning the buffer.
    std::snprintf(text, sizeof text, "(%f, %f, %f)", p.x, p.y, p.z);
    return text;
}
}  // namespace

// Returns an empty Tween when there is no ring, renderer or material, so callers may pass a null
// ring.
Tween FadeRingMaterial(GameObject* ring, float duration) {
    Renderer* r = ring ? ring->GetComponentInChildren<Renderer>(true) : nullptr;
    if (!r) return Tween();
    std::shared_ptr<Material> m = r->material();  // the ring's own copy: other rings keep their colour
    if (!m) return Tween();
    // Both lambdas hold the shared pointer, which keeps the material alive for as long as the
    // tween may touch it.
    Tween t = Tweens::To([m] { return m->color.a; }, [m](float a) { m->color.a = a; }, 0.0f, duration);
    t.SetTarget(ring);
    return t;
}

// ---- ScopeController ---------------------------------------------------------------------------

void ScopeController::Update() {
    switch (scopeType) {
        case ScopeType::Single:
            // Once the followed unit is gone the ring stays where it last was; this mode leaves
            // the scale alone.
            if (Transform* t = targetTransform.get()) transform()->set_position(t->position());
            break;
        case ScopeType::EnemyGroup: {
            const Vector3 centre = GetEnemyGroupCenterPoint();
            if (centre != Vector3::zero()) {
                Transform* parent = enemyParentTranform.get();
                // The size follows the parent's direct child count, while the centre comes from
                // the enabled Enemy components below it.
                SetScopeScaleAndPosByChildCount(parent ? parent->childCount() : 0, centre);
            } else {
                FadeAway();
            }
            break;
        }
        case ScopeType::PlayerGroup: {
            ModelParent* army = ModelParent::Instance.get();
            FramingGroup* g = targetGroup.get();
            if (!army || !g) break;
            SetScopeScaleAndPosByChildCount((int)army->childList.size(), g->transform()->position());
            break;
        }
    }
}

void ScopeController::FadeAway() {
    // Update calls this on every frame without enemies, so only the first call may start the fade
    // and schedule the destruction.
    if (fadeStarted_) return;
    fadeStarted_ = true;
    KillTweens(transform());
    FadeRingMaterial(gameObject(), kFadeTime);
    Destroy(gameObject(), kDestroyDelay);
}

void ScopeController::SetScopeScaleAndPosByChildCount(int childCount, Vector3 pos) {
    transform()->set_position(pos + Vector3(0, 0.01f, 0));
    SetScopeScale(childCount);
}

void ScopeController::SetScopeScale(int childCount) { ChangeScopeScale((float)childCount * kScalePerUnit); }

void ScopeController::ChangeScopeScale(float scale) {
    // The step is a share of the remaining distance: at 0.02 s per frame f is 0.06, so a scale of
    // 0.5 heading for 1.0 becomes 0.53. The clamp keeps a frame longer than a third of a second
    // from overshooting.
    const float f = Mathf::Clamp(world().deltaTime() * 3.0f, 0.0f, 1.0f);
    Vector3 s = transform()->localScale();
    s.x += (scale - s.x) * f;
    s.y += (scale - s.y) * f;
    s.z += (scale - s.z) * f;
    transform()->set_localScale(s);
}

Vector3 ScopeController::GetEnemyGroupCenterPoint() {
    std::vector<Ref<Transform>> found;
    if (Transform* parent = enemyParentTranform.get())
        for (Enemy* e : parent->gameObject()->GetComponentsInChildren<Enemy>())
            if (e->enabled()) found.emplace_back(e->transform());
    // A negative lastCount means no count has been taken yet; the first call stores both the count
    // and the list.
    if (lastCount < 0) {
        lastCount = (int)found.size();
        childList = found;
    }
    // lastCount keeps its first value: once the count has changed the list is refilled every frame.
    if (lastCount > 0 && lastCount != (int)found.size()) childList = found;
    return Calculate_CenterPoint(childList);
}

Vector3 ScopeController::Calculate_CenterPoint(const std::vector<Ref<Transform>>& points) {
    Vector3 sum;
    float firstY = 0;
    int n = 0;
    for (const auto& r : points) {
        Transform* t = r.get();
        if (!t) continue;  // a unit destroyed since the list was filled
        const Vector3 p = t->position();
        if (n == 0) firstY = p.y;
        sum += p;
        ++n;
    }
    if (n == 0) return Vector3::zero();
    // Averages x and z but takes the height of the first live point: (0,1,0) and (4,3,2) give
    // (2,1,1).
    return {sum.x / (float)n, firstY, sum.z / (float)n};
}

void ScopeController::Reflect(Type<ScopeController>& t) {
    t.base<Component>()
        .field("targetGroup", &ScopeController::targetGroup)
        .field("enemyParentTranform", &ScopeController::enemyParentTranform)
        .field("targetTransform", &ScopeController::targetTransform)
        .field("scopeType", &ScopeController::scopeType)
        .field("level_hud", &ScopeController::level_hud)
        .field("lastCount", &ScopeController::lastCount);
}

// ---- CheckChild --------------------------------------------------------------------------------

void CheckChild::Update() {
    // One fade per time the group is down to one child: restarting it every frame would never let
    // it reach its end (and would pile up tweens).
    if (transform()->childCount() == 1) {
        if (!fadeStarted_) {
            fadeStarted_ = true;
            FadeRingMaterial(scope.get(), kFadeTime);
        }
    } else {
        // Any count other than one arms the fade again, so a group going 3, 1, 2, 1 fades twice.
        fadeStarted_ = false;
    }
}

Vector3 CheckChild::GetCenterPoint() {
    childList.clear();
    // The group's own transform goes in first, so it supplies the height of the result and also
    // counts as one point of the average. The loop skips it to avoid counting it twice.
    childList.emplace_back(transform());
    for (Transform* t : gameObject()->GetComponentsInChildren<Transform>())
        if (t != transform()) childList.emplace_back(t);
    return Calculate_CenterPoint(childList);
}

Vector3 CheckChild::Calculate_CenterPoint(const std::vector<Ref<Transform>>& points) {
    const Vector3 c = ScopeController::Calculate_CenterPoint(points);
    Debug::Log("Center " + PointText(c));
    return c;
}

void CheckChild::Reflect(Type<CheckChild>& t) { t.base<Component>().field("scope", &CheckChild::scope); }
