// Generic base of every panel class: the first panel of a class is its single instance.
#pragma once

#include "platform/core/Event.h"
#include "platform/core/World.h"

namespace Scripts::TamskGameKit::UI::Panel {

using PanelEventHandler = engine::Event<void()>;

// Pops the manager's panel stack; lives in the game manager's unit to keep this header light.
void PopoutThroughManager();

template <class T>
class BasePanel : public engine::Component {
public:
    PanelEventHandler OnPanelClosed, OnPanelOpend, OnPanelUnload;

    static T* Instance() { return engine::InstanceSlot<T>::Get(); }

    // Creation step: the first panel of class T registers and initialises; later ones do nothing.
    void Awake() override {
        if (engine::InstanceSlot<T>::ClaimFirst(static_cast<T*>(this))) InitData();
    }
    // Any panel of the class ends its instance, also one that was never registered.
    void OnDestroy() override { engine::InstanceSlot<T>::Quit(); }

    virtual void InitData() {}
    virtual void OnShow() {}
    virtual void OnClose() {}

    void OnReturnButtonClicked() {
        PopoutThroughManager();
        OnPanelClosed.Invoke();
    }

    static void Reflect(engine::Type<BasePanel<T>>& t) {
        t.template base<engine::Component>().method("OnReturnButtonClicked", &BasePanel<T>::OnReturnButtonClicked);
    }
};

}  // namespace Scripts::TamskGameKit::UI::Panel
