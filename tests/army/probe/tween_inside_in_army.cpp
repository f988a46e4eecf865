// Must not compile: a game file reaching into the tween pools; the game sees Tween.h only.
#include "platform/tween/internal/TweenSystem.h"
