#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace engine {

EventSystem::EventSystem(World& world) : world_(world) {
    // Pointer events come from the input system's samples, taken just before this runs.
    world.GetSystem<InputSystem>();
}

namespace {

struct Candidate {
    Graphic* graphic;
    int sortingOrder;
    int depth;
};

// Depth-first in draw order: parents before children, earlier siblings before later ones.
void CollectGraphics(GameObject* go, int sortingOrder, int& depth, std::vector<Candidate>& out) {
    if (!go->activeInHierarchy() || go->underConstruction()) return;
    if (Canvas* c = go->GetComponent<Canvas>()) {
        if (!c->enabled()) return;  // a disabled canvas draws nothing
        if (c->overrideSorting) sortingOrder = c->sortingOrder;
    }
    for (auto& comp : go->components())
        if (auto* g = dynamic_cast<Graphic*>(comp.get()); g && g->enabled() && g->raycastTarget)
            out.push_back({g, sortingOrder, depth});
    ++depth;
    for (Transform* ch : go->transform()->children()) CollectGraphics(ch->gameObject(), sortingOrder, depth, out);
}

void FindRootCanvases(GameObject* go, int& depth, std::vector<Candidate>& out) {
    if (!go->activeInHierarchy() || go->underConstruction()) return;
    if (Canvas* c = go->GetComponent<Canvas>()) {
        // World-space canvases need a camera ray; only screen-space overlays are raycast here.
        if (c->renderMode == RenderMode::ScreenSpaceOverlay) CollectGraphics(go, c->sortingOrder, depth, out);
        return;
    }
    for (Transform* ch : go->transform()->children()) FindRootCanvases(ch->gameObject(), depth, out);
}

}  // namespace

std::vector<UiRaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) const {
    std::vector<Candidate> candidates;
    int depth = 0;
    for (GameObject* r : world_.roots()) FindRootCanvases(r, depth, candidates);

    std::vector<UiRaycastResult> hits;
    for (const Candidate& c : candidates) {
        RectTransform* rt = c.graphic->rectTransform();
        if (!rt || !rt->GetScreenRect().Contains(screenPoint)) continue;
        if (!CanvasGroup::EffectOn(c.graphic->gameObject()).blocksRaycasts) continue;
        hits.push_back({c.graphic, c.graphic->gameObject(), c.sortingOrder, c.depth});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const UiRaycastResult& a, const UiRaycastResult& b) {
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

void EventSystem::InputPhase() {
    InputSystem* input = world_.FindSystem<InputSystem>();
    if (!input) return;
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

        GameObject* hit = Raycast(e.position).gameObject;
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
        GameObject* hit = Raycast(r.data.position).gameObject;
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
