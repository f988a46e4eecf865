// Canvases (the roots of UI trees) and canvas groups (alpha and input flags for a subtree).
#pragma once

#include "platform/core/GameObject.h"
#include "platform/math/Math.h"

namespace engine {

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

// The UI stamp with the screen size folded in (the app sets the screen through plain fields).
uint64_t CurrentUiStamp();

class Canvas : public Component {
public:
    Canvas() { UiStamp::Bump(); }
    ~Canvas() override { UiStamp::Bump(); }

    RenderMode renderMode() const { return renderMode_; }
    void set_renderMode(RenderMode m) { UiStamp::Set(renderMode_, m); }
    // Layout is authored for this screen size and scaled to the window; a zero size keeps one
    // canvas unit per pixel.
    const Vector2& referenceResolution() const { return referenceResolution_; }
    void set_referenceResolution(const Vector2& r) { UiStamp::Set(referenceResolution_, r); }
    // 0 scales with the width, 1 with the height, in between a logarithmic blend of the two.
    float matchWidthOrHeight() const { return matchWidthOrHeight_; }
    void set_matchWidthOrHeight(float m) { UiStamp::Set(matchWidthOrHeight_, m); }
    int sortingOrder() const { return sortingOrder_; }
    void set_sortingOrder(int o) { UiStamp::Set(sortingOrder_, o); }
    // A nested canvas normally draws with its root; with this set it sorts by its own order.
    bool overrideSorting() const { return overrideSorting_; }
    void set_overrideSorting(bool on) { UiStamp::Set(overrideSorting_, on); }

    // The top-most canvas above or at this one.
    Canvas* rootCanvas() const;
    bool isRootCanvas() const { return rootCanvas() == this; }
    // Screen pixels per canvas unit (screen-space canvases).
    float scaleFactor() const;
    // The root canvas's size in canvas units.
    Vector2 canvasSize() const;
    // The sorting order this canvas draws with.
    int effectiveSortingOrder() const;

    void OnEnable() override { UiStamp::Bump(); }
    void OnDisable() override { UiStamp::Bump(); }
    void OnDestroy() override { UiStamp::Bump(); }

    static void Reflect(Type<Canvas>& t);

private:
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    Vector2 referenceResolution_{720.0f, 1280.0f};
    float matchWidthOrHeight_ = 0.0f;
    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
};

// Effect of the canvas groups over an object: alpha multiplies, the flags must all hold, up to and
// including the first group that ignores its parents.
struct GroupEffect {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class CanvasGroup : public Component {
public:
    CanvasGroup() { UiStamp::Bump(); }
    ~CanvasGroup() override { UiStamp::Bump(); }

    // Alpha and interactable change what is drawn and clicked, not what is hit: they move the
    // groups' own stamp, which fades can bump every frame without forcing a new raycast.
    float alpha() const { return alpha_; }
    void set_alpha(float a) { SetGroup(alpha_, Mathf::Clamp01(a)); }
    bool interactable() const { return interactable_; }
    void set_interactable(bool on) { SetGroup(interactable_, on); }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void set_blocksRaycasts(bool on) { UiStamp::Set(blocksRaycasts_, on); }
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void set_ignoreParentGroups(bool on) { UiStamp::Set(ignoreParentGroups_, on); }

    // What this group and the groups above it give to its own subtree.
    GroupEffect effective() const { return EffectOn(gameObject()); }
    float effectiveAlpha() const { return effective().alpha; }

    // The combined effect of every enabled group on `go` and its parents; on active objects it is
    // cached per group until a group or the UI tree changes.
    static GroupEffect EffectOn(const GameObject* go);
    // Moves with every alpha or interactable change of any group.
    static uint64_t stamp() { return stamp_; }

    void OnEnable() override { UiStamp::Bump(); }
    void OnDisable() override { UiStamp::Bump(); }
    void OnDestroy() override { UiStamp::Bump(); }

    static void Reflect(Type<CanvasGroup>& t);

private:
    template <class V>
    static void SetGroup(V& field, V v) {
        if (field == v) return;
        field = v;
        ++stamp_;
    }
    // The groups on `go` itself and, unless one ignores its parents, those above.
    static GroupEffect Combine(const GameObject* go);
    GroupEffect Cached() const;

    static inline uint64_t stamp_ = 1;
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
    mutable GroupEffect effect_;
    mutable uint64_t effectAt_ = 0, effectGroupsAt_ = 0;
};

}  // namespace engine
