// Single-instance base where the component made last is the instance.
#pragma once

#include "platform/core/World.h"

template <class T>
class SingletonMono : public engine::Component {
public:
    static inline engine::InstanceSlot<T> Instance;

    // The one made last is the instance; destroying it leaves the slot on it (it reads as none).
    void Awake() override { Instance.ClaimLast(static_cast<T*>(this)); }
};
