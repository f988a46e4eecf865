/*
 * Turns queued pointer events into per-frame state and serves it to game code. InputPhase swaps
 * the queue into the frame list, applies each event to its pointer's slot and then builds the
 * touch list from the press order. The static Input functions look up the current world's
 * InputSystem on each call and fall back to false, zero or a default Touch when there is no world.
 * Because the queue is consumed only in InputPhase, readers see no change between two phases.
 */
#include "platform/input/Input.h"

#include <algorithm>

namespace engine {

// Finds the pointer's state or appends a new one. The append can move the vector's storage, so the
// reference holds only until the next new id.
PointerState& InputSystem::Slot(int id) {
    for (auto& p : pointers_)
        if (p.id == id) return p;
    PointerState p;
    p.id = id;
    pointers_.push_back(p);
    return pointers_.back();
}

const PointerState* InputSystem::pointer(int id) const {
    for (auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

// Flags are reset and old releases dropped before new events apply, so a pointer released last
// frame and pressed again now joins the end of the press order.
void InputSystem::InputPhase() {
    for (auto& p : pointers_) {
        p.downThisFrame = p.upThisFrame = false;
        // Taken once per frame, so delta() sums all moves: from x = 10, moves to 12 and 17 give 7.
        p.previousPosition = p.position;
    }
    // Pointers released last frame leave the press order now.
    pressOrder_.erase(std::remove_if(pressOrder_.begin(), pressOrder_.end(),
                                     [this](int id) {
                                         const PointerState* p = pointer(id);
                                         return !p || !p->held;
                                     }),
                      pressOrder_.end());

    frame_.swap(queue_);
    queue_.clear();
    for (const auto& e : frame_) {
        PointerState& p = Slot(e.pointerId);
        if (!p.present) p.previousPosition = e.position;  // a first report has no movement
        p.present = true;
        p.position = e.position;
        switch (e.kind) {
            case PointerEventKind::Down:
                if (p.held) break;  // a repeated press without a release
                p.held = true;
                p.downThisFrame = true;
                // An id released and pressed again within one frame is still listed, and must not
                // appear twice.
                if (std::find(pressOrder_.begin(), pressOrder_.end(), p.id) == pressOrder_.end())
                    pressOrder_.push_back(p.id);
                break;
            case PointerEventKind::Up:
                if (!p.held) break;
                p.held = false;
                p.upThisFrame = true;
                break;
            case PointerEventKind::Move:
                break;
        }
    }

    touches_.clear();
    for (int id : pressOrder_) {
        const PointerState* p = pointer(id);
        if (!p || (!p->held && !p->upThisFrame)) continue;
        Touch t;
        t.fingerId = id;
        t.position = p->position;
        t.deltaPosition = p->delta();
        // A press and release in one frame reports Ended, while a release followed by a new press
        // is held again and reports Began.
        if (p->upThisFrame && !p->held) t.phase = TouchPhase::Ended;
        else if (p->downThisFrame) t.phase = TouchPhase::Began;
        else if (t.deltaPosition != Vector2()) t.phase = TouchPhase::Moved;
        else t.phase = TouchPhase::Stationary;
        touches_.push_back(t);
    }
}

namespace {
const PointerState* Pointer(int id) {
    World* w = World::Current();
    if (!w) return nullptr;
    return w->GetSystem<InputSystem>().pointer(id);
}
}  // namespace

bool Input::GetMouseButtonDown(int button) {
    const PointerState* p = Pointer(button);
    return p && p->downThisFrame;
}

bool Input::GetMouseButton(int button) {
    const PointerState* p = Pointer(button);
    // The second test lets a tap that went down and up within one frame still read as pressed
    // once.
    return p && (p->held || p->downThisFrame);
}

bool Input::GetMouseButtonUp(int button) {
    const PointerState* p = Pointer(button);
    return p && p->upThisFrame;
}

Vector3 Input::mousePosition() {
    const PointerState* p = Pointer(0);
    return p ? Vector3(p->position.x, p->position.y, 0.0f) : Vector3();
}

Vector2 Input::mouseDelta() {
    const PointerState* p = Pointer(0);
    return p ? p->delta() : Vector2();
}

int Input::touchCount() {
    World* w = World::Current();
    return w ? (int)w->GetSystem<InputSystem>().touches().size() : 0;
}

Touch Input::GetTouch(int index) {
    World* w = World::Current();
    if (!w) return {};
    const auto& t = w->GetSystem<InputSystem>().touches();
    return index >= 0 && index < (int)t.size() ? t[(size_t)index] : Touch{};
}

}  // namespace engine
