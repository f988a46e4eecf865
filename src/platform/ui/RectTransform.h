// Layout rectangle of a UI element, added next to the element's Transform.
//
// In a screen-space canvas the element's pivot sits at its anchor reference point plus
// anchoredPosition plus the Transform's local x/y (so tweens and followers can move UI through the
// Transform), scaled by the Transform's local scale down the tree. In a world-space canvas the
// Transform alone places the element; the rectangle only gives its size and pivot.
#pragma once

#include <array>

#include "platform/core/GameObject.h"
#include "platform/math/Math.h"

namespace engine {

class Canvas;

class RectTransform : public Component {
public:
    RectTransform() { UiStamp::Bump(); }
    ~RectTransform() override { UiStamp::Bump(); }

    // Layout fields go through setters so that cached placements (below) know when to refresh.
    const Vector2& anchorMin() const { return anchorMin_; }
    const Vector2& anchorMax() const { return anchorMax_; }
    const Vector2& pivot() const { return pivot_; }
    const Vector2& sizeDelta() const { return sizeDelta_; }
    const Vector2& anchoredPosition() const { return anchoredPosition_; }
    void set_anchorMin(const Vector2& v) { UiStamp::Set(anchorMin_, v); }
    void set_anchorMax(const Vector2& v) { UiStamp::Set(anchorMax_, v); }
    void set_pivot(const Vector2& v) { UiStamp::Set(pivot_, v); }
    void set_sizeDelta(const Vector2& v) { UiStamp::Set(sizeDelta_, v); }
    void set_anchoredPosition(const Vector2& v) { UiStamp::Set(anchoredPosition_, v); }
    // Anchors on both axes at once.
    void SetAnchors(Vector2 min, Vector2 max) {
        set_anchorMin(min);
        set_anchorMax(max);
    }

    // The rectangle in the element's own units, relative to its pivot (canvas units when nothing
    // between the canvas and the element is scaled).
    Rect rect() const;
    // The rectangle in screen pixels (bottom-left origin) for screen-space canvases.
    Rect GetScreenRect() const;
    // Corners bottom-left, top-left, top-right, bottom-right: screen pixels (z 0) in a screen-space
    // canvas, world positions in a world-space canvas.
    std::array<Vector3, 4> GetWorldCorners() const;

    // Where the element stands: its pivot and its rect in screen pixels (screen-space canvases), or
    // in the root canvas's local units for world-space canvases.
    struct Placement {
        Vector2 pivotPosition;  // the pivot, in the root's space
        Vector2 scale{1, 1};    // root units per own unit
        Rect localRect;         // own units, relative to the pivot
    };
    // Cached until the UI stamp moves (any layout field, rect-carrying transform, reparenting,
    // canvas or screen change), so a deep tree costs one computation per element per change.
    Placement ComputePlacement() const;

    void OnEnable() override { UiStamp::Bump(); }
    void OnDisable() override { UiStamp::Bump(); }
    void OnDestroy() override { UiStamp::Bump(); }

    static void Reflect(Type<RectTransform>& t);

private:
    Placement Compute() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};
    Vector2 anchoredPosition_;
    mutable Placement placement_;
    mutable uint64_t placedAt_ = 0;  // UI stamp the placement was computed at
};

}  // namespace engine
