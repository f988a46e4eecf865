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
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100.0f, 100.0f};
    Vector2 anchoredPosition;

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
    Placement ComputePlacement() const;

    // Anchors and pivot on both axes at once.
    void SetAnchors(Vector2 min, Vector2 max) {
        anchorMin = min;
        anchorMax = max;
    }

    static void Reflect(Type<RectTransform>& t);
};

}  // namespace engine
