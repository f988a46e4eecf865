// Pointer and touch input. The app (or a test) queues pointer events on the InputSystem; they are
// sampled once per frame in the input phase, so every reader sees the same state for the whole frame.
// Positions are in screen pixels with the origin at the bottom-left corner and y pointing up.
#pragma once

#include <vector>

#include "platform/core/World.h"
#include "platform/math/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;  // movement since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

enum class PointerEventKind { Down, Move, Up };

struct QueuedPointerEvent {
    PointerEventKind kind = PointerEventKind::Move;
    int pointerId = 0;
    Vector2 position;
    bool touch = false;  // from a finger on a touch screen, not a mouse
};

// State of one pointer (pointer 0 is the mouse's left button and the first finger).
struct PointerState {
    int id = 0;
    bool present = false;   // has reported a position at least once
    bool held = false;
    bool downThisFrame = false;
    bool upThisFrame = false;
    Vector2 position;
    Vector2 previousPosition;  // position at the end of the previous frame
    Vector2 delta() const { return position - previousPosition; }
};

class InputSystem : public WorldSystem {
public:
    explicit InputSystem(World&) {}

    // Queued until the next input phase.
    void QueuePointerDown(Vector2 px, int pointerId = 0, bool touch = false) { queue_.push_back({PointerEventKind::Down, pointerId, px, touch}); }
    void QueuePointerMove(Vector2 px, int pointerId = 0, bool touch = false) { queue_.push_back({PointerEventKind::Move, pointerId, px, touch}); }
    void QueuePointerUp(Vector2 px, int pointerId = 0, bool touch = false) { queue_.push_back({PointerEventKind::Up, pointerId, px, touch}); }

    void InputPhase() override;
    int order() const override { return -1000; }  // before the UI event system

    // The events applied in this frame's input phase, in the order they came.
    const std::vector<QueuedPointerEvent>& frameEvents() const { return frame_; }
    // Null when the pointer never reported anything.
    const PointerState* pointer(int id) const;
    const std::vector<PointerState>& pointers() const { return pointers_; }
    // Pressed pointers, and those released this frame, in the order they went down.
    const std::vector<Touch>& touches() const { return touches_; }

private:
    PointerState& Slot(int id);

    std::vector<QueuedPointerEvent> queue_;
    std::vector<QueuedPointerEvent> frame_;
    std::vector<PointerState> pointers_;
    std::vector<int> pressOrder_;
    std::vector<Touch> touches_;
};

// Read-only facade over the current world's InputSystem, named like the usual mobile engine statics.
// It sees every press, whether or not the UI took it.
struct Input {
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();  // (x, y, 0) of pointer 0
    static Vector2 mouseDelta();     // movement of pointer 0 since the previous frame
    static int touchCount();
    static Touch GetTouch(int index);  // a default Touch when the index is out of range
};

}  // namespace engine
