// Single-instance base where the component made last is the instance.
#pragma once

#include "platform/core/World.h"

template <class T>
class SingletonMono : public engine::Component {
public:
    static inline engine::InstanceField<T> Instance;

    void Awake() override { Instance = static_cast<T*>(this); }
};
