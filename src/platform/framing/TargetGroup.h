// Former name of the camera framing group, kept while game code moves to FramingGroup.h.
#pragma once

#include "platform/framing/FramingGroup.h"

namespace engine {
using TargetGroup = FramingGroup;
}
