// The browser's side of the game (web build only): the page calls the frame, tells visibility and
// WebGL context changes, and keeps the save folder in IndexedDB (src/app/web/pre.js mounts it).
#pragma once

namespace app {
class FrameLoop;
}

namespace app::web {

#ifdef __EMSCRIPTEN__
// Hands the loop to the browser's frame callback. Never returns.
[[noreturn]] void Play(FrameLoop& loop);
#endif

// How long after a written settings generation the save folder reaches IndexedDB, at most.
constexpr double kFlushDelaySeconds = 0.25;

}  // namespace app::web
