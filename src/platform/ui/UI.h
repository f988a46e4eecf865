// The UI model in one include, and the registration of its reflected types.
#pragma once

#include "platform/core/Reflection.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace engine {

// Registers RectTransform, Canvas, CanvasGroup, the graphics, Button and Font. Safe to call again.
void RegisterUiTypes(TypeRegistry& r);

}  // namespace engine
