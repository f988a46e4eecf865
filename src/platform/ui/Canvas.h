// Canvases (the roots of UI trees) and canvas groups (alpha and input flags for a subtree).
#pragma once

#include "platform/core/GameObject.h"
#include "platform/math/Math.h"

namespace engine {

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Layout is authored for this screen size and scaled to the window; a zero size keeps one
    // canvas unit per pixel.
    Vector2 referenceResolution{720.0f, 1280.0f};
    // 0 scales with the width, 1 with the height, in between a logarithmic blend of the two.
    float matchWidthOrHeight = 0.0f;
    int sortingOrder = 0;
    // A nested canvas normally draws with its root; with this set it sorts by its own order.
    bool overrideSorting = false;

    // The top-most canvas above or at this one.
    Canvas* rootCanvas() const;
    bool isRootCanvas() const { return rootCanvas() == this; }
    // Screen pixels per canvas unit (screen-space canvases).
    float scaleFactor() const;
    // The root canvas's size in canvas units.
    Vector2 canvasSize() const;
    // The sorting order this canvas draws with.
    int effectiveSortingOrder() const;

    static void Reflect(Type<Canvas>& t);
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
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    float alpha() const { return alpha_; }
    void set_alpha(float a) { alpha_ = Mathf::Clamp01(a); }

    // What this group and the groups above it give to its own subtree.
    GroupEffect effective() const { return EffectOn(gameObject()); }
    float effectiveAlpha() const { return effective().alpha; }

    // The combined effect of every enabled group on `go` and its parents.
    static GroupEffect EffectOn(const GameObject* go);

    static void Reflect(Type<CanvasGroup>& t);

private:
    float alpha_ = 1.0f;
};

}  // namespace engine
