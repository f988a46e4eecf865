// Former name of the settings statics, kept while game code moves to Settings.h.
#pragma once

#include "platform/data/Settings.h"

namespace engine {
using PlayerPrefs = Settings;
}
