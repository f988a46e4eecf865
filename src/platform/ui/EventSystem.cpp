#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace engine {

// Pointer events come from the input system's samples, taken just before this runs; systems live
// as long as their world.
EventSystem::EventSystem(World& world) : world_(world), input_(&world.GetSystem<InputSystem>()) {}

namespace {

// Draw order inside one sorting order: depth first, parents before children, earlier siblings
// (and earlier roots) first, then component order on one object.
std::vector<int> DrawPath(const Graphic* g, const World& world) {
    std::vector<int> path;
    Transform* t = g->transform();
    for (; t->parent(); t = t->parent()) path.push_back(t->GetSiblingIndex());
    const auto& roots = world.roots();
    path.push_back((int)(std::find(roots.begin(), roots.end(), t->gameObject()) - roots.begin()));
    std::reverse(path.begin(), path.end());
    const auto& comps = g->gameObject()->components();
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == g) path.push_back(-1000000 + (int)i);  // before any child of the object
    return path;
}

}  // namespace

std::vector<UiRaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) const {
    std::vector<UiRaycastResult> hits;
    const UiGraphics* graphics = world_.FindService<UiGraphics>();
    if (!graphics) return hits;
    // Listed graphics are active, and listing or unlisting one moves the stamp: info taken at this
    // stamp is current without asking again.
    const uint64_t stamp = CurrentUiStamp();
    for (Graphic* g : graphics->all()) {
        if (!g->raycastTarget_) continue;
        const Graphic::RaycastInfo& info = g->infoAt_ == stamp ? g->info_ : g->raycastInfo();
        if (!info.overlay || !info.blocksRaycasts || !info.screenRect.Contains(screenPoint)) continue;
        hits.push_back({g, g->gameObject(), info.sortingOrder, 0});
    }
    if (hits.size() > 1) {
        std::vector<std::pair<std::vector<int>, size_t>> keys;
        for (size_t i = 0; i < hits.size(); ++i) keys.emplace_back(DrawPath(hits[i].graphic, world_), i);
        std::sort(keys.begin(), keys.end());
        for (size_t k = 0; k < keys.size(); ++k) hits[keys[k].second].depth = (int)k;
    }
    std::sort(hits.begin(), hits.end(), [](const UiRaycastResult& a, const UiRaycastResult& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.depth > b.depth;
    });
    return hits;
}

UiRaycastResult EventSystem::Raycast(Vector2 screenPoint) const {
    auto hits = RaycastAll(screenPoint);
    return hits.empty() ? UiRaycastResult{} : hits.front();
}

bool EventSystem::IsPointerOverUI(int pointerId) const {
    const PointerEventData* d = pointerData(pointerId);
    return d && d->pointerEnter.get() != nullptr;
}

const PointerEventData* EventSystem::pointerData(int pointerId) const {
    for (auto& r : records_)
        if (r.data.pointerId == pointerId && r.seen) return &r.data;
    return nullptr;
}

EventSystem::PointerRecord& EventSystem::Record(int id) {
    for (auto& r : records_)
        if (r.data.pointerId == id) return r;
    records_.emplace_back();
    records_.back().data.pointerId = id;
    return records_.back();
}

GameObject* EventSystem::HitAt(PointerRecord& r, Vector2 position, bool& reused) {
    const uint64_t stamp = CurrentUiStamp();
    GameObject* last = r.castHit.get();
    reused = r.castAt == stamp && r.castPosition.x == position.x && r.castPosition.y == position.y &&
             (last != nullptr) == r.castHitSomething;
    if (reused) return last;
    GameObject* hit = Raycast(position).gameObject;
    ++pointerRaycasts_;
    r.castPosition = position;
    r.castAt = stamp;  // read before the raycast: anything that moved it during the cast forces another
    r.castHit = hit;
    r.castHitSomething = hit != nullptr;
    return hit;
}

void EventSystem::InputPhase() {
    InputSystem* input = input_;
    std::vector<int> moved;
    // Events are copied: a handler may queue new input, which the next frame samples.
    const std::vector<QueuedPointerEvent> events = input->frameEvents();
    for (const auto& e : events) {
        Record(e.pointerId);  // all records exist before any reference into the list is held
    }
    for (const auto& e : events) {
        PointerRecord& r = Record(e.pointerId);
        PointerEventData& d = r.data;
        d.delta = r.seen ? e.position - d.position : Vector2();
        d.position = e.position;
        d.touch = e.touch;
        r.seen = true;
        if (std::find(moved.begin(), moved.end(), e.pointerId) == moved.end()) moved.push_back(e.pointerId);

        bool reused = false;
        GameObject* hit = HitAt(r, e.position, reused);
        d.pointerCurrentRaycast = hit;
        UpdateHover(r, hit);
        switch (e.kind) {
            case PointerEventKind::Down:
                if (!r.pressed) Press(r, hit);
                break;
            case PointerEventKind::Move:
                if (r.pressed) Drag(r);
                break;
            case PointerEventKind::Up:
                if (r.pressed) Release(r, hit);
                break;
        }
    }
    // A pointer that stood still may now be over something else (the UI moved or was hidden).
    for (auto& r : records_) {
        if (!r.seen || std::find(moved.begin(), moved.end(), r.data.pointerId) != moved.end()) continue;
        r.data.delta = Vector2();
        bool reused = false;
        GameObject* hit = HitAt(r, r.data.position, reused);
        // Same hit over the same tree: the hover chain is what it was, no enter or exit is due.
        if (reused && hit == r.data.pointerEnter.get()) continue;
        r.data.pointerCurrentRaycast = hit;
        UpdateHover(r, hit);
    }
}

void EventSystem::UpdateHover(PointerRecord& r, GameObject* hit) {
    std::vector<Ref<GameObject>> chain;
    for (Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent()) chain.emplace_back(t->gameObject());
    auto contains = [](const std::vector<Ref<GameObject>>& list, const Ref<GameObject>& g) {
        return std::find(list.begin(), list.end(), g) != list.end();
    };
    PointerEventData& d = r.data;
    // Leaving: deepest first, only objects that are not also under the new element.
    for (auto& old : r.hovered)
        if (!contains(chain, old))
            if (GameObject* go = old.get())
                Execute<IPointerExitHandler>(go, [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
    d.pointerEnter = hit;
    for (auto& now : chain)
        if (!contains(r.hovered, now))
            if (GameObject* go = now.get())
                Execute<IPointerEnterHandler>(go, [&](IPointerEnterHandler& h) { h.OnPointerEnter(d); });
    r.hovered = std::move(chain);
}

void EventSystem::Press(PointerRecord& r, GameObject* hit) {
    PointerEventData& d = r.data;
    r.pressed = true;
    d.pressPosition = d.position;
    d.rawPointerPress = hit;
    d.eligibleForClick = true;
    d.dragging = false;
    GameObject* target = GetEventHandler<IPointerDownHandler>(hit);
    GameObject* drag = GetEventHandler<IDragHandler>(hit);
    if (target) Execute<IPointerDownHandler>(target, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    else target = GetEventHandler<IPointerClickHandler>(hit);
    d.pointerPress = target;
    d.pointerDrag = drag;
}

void EventSystem::Drag(PointerRecord& r) {
    PointerEventData& d = r.data;
    GameObject* drag = d.pointerDrag.get();
    if (!drag || d.delta == Vector2()) return;
    d.dragging = true;
    Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::Release(PointerRecord& r, GameObject* hit) {
    PointerEventData& d = r.data;
    r.pressed = false;
    GameObject* press = d.pointerPress.get();
    if (press) Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    // A click needs the release over the same click handler that took the press.
    GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(hit);
    if (press && clickHandler == press && d.eligibleForClick) {
        ++d.clickCount;
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    }
    d.eligibleForClick = false;
    d.dragging = false;
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
    d.pointerDrag = nullptr;
}

}  // namespace engine
