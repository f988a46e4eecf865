// UI pointer events: the raycaster finds the top-most element under each pointer and the event
// system sends enter, exit, down, up, click and drag to the components that handle them.
#pragma once

#include <vector>

#include "platform/core/World.h"
#include "platform/math/Math.h"

namespace engine {

class Graphic;
class InputSystem;

struct PointerEventData {
    int pointerId = 0;
    Vector2 position;       // pixels, bottom-left origin
    Vector2 delta;          // movement since the previous event of this pointer
    Vector2 pressPosition;  // where the current press began
    Ref<GameObject> pointerEnter;        // the element under the pointer
    Ref<GameObject> pointerCurrentRaycast;  // the object the raycast hit this time
    Ref<GameObject> rawPointerPress;     // the object hit when the press began
    Ref<GameObject> pointerPress;        // the object that took the press
    Ref<GameObject> pointerDrag;         // the object receiving drags of this press
    bool eligibleForClick = false;
    bool dragging = false;
    int clickCount = 0;
    bool touch = false;  // the pointer is a finger (its lift ends its hover), not a mouse
};

// Handler interfaces; a component implements them next to Component. Events bubble: the first
// object up the parent chain with an active handler gets the event.
struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};

// One hit of the UI raycaster.
struct UiRaycastResult {
    Graphic* graphic = nullptr;
    GameObject* gameObject = nullptr;
    int sortingOrder = 0;
    int depth = 0;  // draw position within the canvas, higher on top
};

class EventSystem : public WorldSystem {
public:
    explicit EventSystem(World& world);

    void InputPhase() override;
    int order() const override { return -900; }  // right after input sampling

    // The top-most raycast target under a screen point, whose canvas groups block raycasts.
    // World-space canvases are not raycast yet.
    UiRaycastResult Raycast(Vector2 screenPoint) const;
    // Every hit under the point, top-most first.
    std::vector<UiRaycastResult> RaycastAll(Vector2 screenPoint) const;

    // Whether the pointer is over a UI element (so the UI takes its presses).
    bool IsPointerOverUI(int pointerId = 0) const;
    bool IsPointerOverGameObject(int pointerId = 0) const { return IsPointerOverUI(pointerId); }
    // The current state of a pointer's UI events (null before its first event).
    const PointerEventData* pointerData(int pointerId) const;
    // Raycasts the pointers have needed so far: a pointer that stays where it was over a UI that
    // did not change reuses its last hit.
    uint64_t pointerRaycasts() const { return pointerRaycasts_; }

    // The event system of the current world (made on first use).
    static EventSystem& current() { return World::Current()->GetSystem<EventSystem>(); }

    // The first object up from `go` with an active component handling I.
    template <class I>
    static GameObject* GetEventHandler(GameObject* go);
    // Sends to every active component of `go` that handles I; false when none did.
    template <class I, class F>
    static bool Execute(GameObject* go, F&& call);

private:
    struct PointerRecord {
        PointerEventData data;
        std::vector<Ref<GameObject>> hovered;  // the entered element and its parents
        bool seen = false;     // has reported a position
        bool pressed = false;  // a press of this pointer is under way
        // The last raycast of this pointer: where, at which UI stamp, and what it hit.
        Vector2 castPosition;
        uint64_t castAt = 0;
        Ref<GameObject> castHit;
        bool castHitSomething = false;
    };
    PointerRecord& Record(int id);
    // The top element under `position` for this pointer; `reused` says the last raycast stood.
    GameObject* HitAt(PointerRecord& r, Vector2 position, bool& reused);
    void UpdateHover(PointerRecord& r, GameObject* hit);
    void Press(PointerRecord& r, GameObject* hit);
    void Release(PointerRecord& r, GameObject* hit);
    void Drag(PointerRecord& r);

    World& world_;
    InputSystem* input_;
    std::vector<PointerRecord> records_;
    uint64_t pointerRaycasts_ = 0;
};

// ---- templates ---------------------------------------------------------------------------

template <class I>
GameObject* EventSystem::GetEventHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        for (auto& c : t->gameObject()->components())
            if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) return t->gameObject();
    }
    return nullptr;
}

template <class I, class F>
bool EventSystem::Execute(GameObject* go, F&& call) {
    if (!go || go->IsBeingDestroyed()) return false;
    // Handlers may add or remove components: work on a snapshot held by weak references.
    std::vector<Ref<Component>> targets;
    for (auto& c : go->components())
        if (dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
    bool any = false;
    for (auto& ref : targets) {
        Component* c = ref.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        call(*dynamic_cast<I*>(c));
        any = true;
    }
    return any;
}

}  // namespace engine
