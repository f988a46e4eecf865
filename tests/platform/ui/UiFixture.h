// Small UI scenes for the UI tests: canvases, rectangles placed in canvas units, and a probe that
// records the pointer events it receives.
#pragma once

#include <string>
#include <vector>

#include "TestWorld.h"
#include "platform/input/Input.h"
#include "platform/ui/UI.h"

namespace ui_test {

using engine::Vector2;

// Builds small UI hierarchies and records the pointer callbacks that reach them. A probe appends
// one word per callback to a single list, so a test can check the order of events as well as their
// number. Scenes are built from the top down: a canvas first, then pages, buttons and probes under
// the parent passed in. Buttons and probes share one rectangle helper, so their positions follow
// the same rule.
class Probe : public engine::Component,
              public engine::IPointerDownHandler,
              public engine::IPointerUpHandler,
              public engine::IPointerEnterHandler,
              public engine::IPointerExitHandler,
              public engine::IPointerClickHandler,
              public engine::IDragHandler {
public:
    std::vector<std::string> events;
    void OnPointerDown(engine::PointerEventData&) override { events.push_back("down"); }
    void OnPointerUp(engine::PointerEventData&) override { events.push_back("up"); }
    void OnPointerEnter(engine::PointerEventData&) override { events.push_back("enter"); }
    void OnPointerExit(engine::PointerEventData&) override { events.push_back("exit"); }
    void OnPointerClick(engine::PointerEventData&) override { events.push_back("click"); }
    void OnDrag(engine::PointerEventData& e) override { events.push_back("drag"); }
    size_t Count(const std::string& what) const {
        size_t n = 0;
        for (auto& e : events) n += e == what;
        return n;
    }
    // Stays true after the release, since the probe itself never clears its list.
    bool Pressed() const { return Count("down") > 0; }
};

class UiTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        engine::RegisterUiTypes(engine::TypeRegistry::Get());
        world->GetSystem<engine::EventSystem>();
    }

    engine::GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0) {
        auto* go = engine::GameObject::Create(name);
        go->AddComponent<engine::RectTransform>();
        auto* c = go->AddComponent<engine::Canvas>();
        // Canvases with equal orders draw in creation order, the later on top; order 5 beats 0
        // even when created first.
        c->set_sortingOrder(sortingOrder);
        return go;
    }
    // A rectangle placed from its parent's bottom-left corner.
    engine::GameObject* MakeRect(engine::GameObject* parent, const std::string& name, engine::Rect r) {
        auto* go = engine::GameObject::Create(name, parent->transform());
        auto* rt = go->AddComponent<engine::RectTransform>();
        // With both anchors and the pivot at zero, the position is the lower-left corner and
        // sizeDelta the whole size: {100, 100, 200, 80} covers x 100 to 300 and y 100 to 180.
        rt->SetAnchors({0, 0}, {0, 0});
        rt->set_pivot({0, 0});
        rt->set_anchoredPosition({r.x, r.y});
        rt->set_sizeDelta({r.width, r.height});
        return go;
    }
    // A full-size page with its own canvas group.
    engine::GameObject* MakePage(engine::GameObject* parent, const std::string& name) {
        auto* go = engine::GameObject::Create(name, parent->transform());
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->SetAnchors({0, 0}, {1, 1});
        // Under stretched anchors sizeDelta is added to the parent's size, so zero matches it
        // exactly.
        rt->set_sizeDelta({0, 0});
        go->AddComponent<engine::CanvasGroup>();
        return go;
    }
    engine::Button* MakeButton(engine::GameObject* parent, const std::string& name, engine::Rect r, int* clicks) {
        auto* go = MakeRect(parent, name, r);
        go->AddComponent<engine::Image>();
        auto* b = go->AddComponent<engine::Button>();
        // The listener keeps the raw pointer, so the counter must outlive any click; null adds no
        // listener.
        if (clicks) b->onClick.AddListener([clicks] { ++*clicks; });
        return b;
    }
    Probe* MakeProbe(engine::GameObject* parent, const std::string& name, engine::Rect r) {
        auto* go = MakeRect(parent, name, r);
        // The image is what the raycast hits; without it the probe would hear nothing from its own
        // area.
        go->AddComponent<engine::Image>();
        return go->AddComponent<Probe>();
    }
    bool OverUI() const { return world->GetSystem<engine::EventSystem>().IsPointerOverUI(); }
};

}  // namespace ui_test
