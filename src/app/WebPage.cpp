#include "app/WebPage.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <emscripten/stack.h>

#include <string>

#include "app/FrameLoop.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/data/Settings.h"

namespace app::web {
namespace {

FrameLoop* g_loop = nullptr;
engine::World* g_world = nullptr;
unsigned long long g_flushedGenerations = 0;
bool g_storageReported = false;

unsigned long long WrittenGenerations() {
    return g_world ? g_world->GetSystem<engine::SettingsSystem>().store().writtenGenerations() : 0;
}

// A generation written since the last look goes to IndexedDB shortly (pre.js coalesces).
void FlushSoonIfWritten() {
    unsigned long long n = WrittenGenerations();
    if (n == g_flushedGenerations) return;
    g_flushedGenerations = n;
    EM_ASM({ Module.troopline.flushSoon($0); }, kFlushDelaySeconds * 1000.0);
}

void FlushNow() {
    g_flushedGenerations = WrittenGenerations();
    EM_ASM({ Module.troopline.flushNow(); });
}

void Tick(void* arg) {
    auto* loop = static_cast<FrameLoop*>(arg);
    bool more = loop->Frame();
    FlushSoonIfWritten();
    if (more) return;
    loop->Finish();
    FlushNow();
    emscripten_cancel_main_loop();
    EM_ASM({ Module.troopline.ended($0); }, loop->rc());
}

}  // namespace

void Play(FrameLoop& loop) {
    g_loop = &loop;
    g_world = engine::World::Current();
    g_flushedGenerations = WrittenGenerations();
    EM_ASM({ Module.troopline.started(); });
    // Leaving main unwinds through the exception wrappers, and each puts the stack pointer back
    // where it was: the frames below, with the loop and the window in them, would be written over
    // by the first frame. pre.js keeps the stack pointer under them from then on.
    EM_ASM({ Module.troopline.keepStackBelow($0); }, emscripten_stack_get_current());
    emscripten_set_main_loop_arg(&Tick, &loop, 0, 1);
    __builtin_unreachable();
}

}  // namespace app::web

using namespace app::web;

// Called by the page (src/app/web/pre.js).
extern "C" {

// visibilitychange: hidden pauses like a minimised window (settings saved, time stopped) and the
// save folder goes to IndexedDB at once; shown resumes (the app activation goes out).
EMSCRIPTEN_KEEPALIVE void troopline_page_visible(int visible) {
    if (!g_loop) return;
    g_loop->SetPaused(!visible);
    if (!visible) FlushNow();
}

// pagehide: the tab is closing or going into the back-forward cache.
EMSCRIPTEN_KEEPALIVE void troopline_page_leaving() {
    if (!g_loop) return;
    g_loop->SetPaused(true);
    FlushNow();
}

EMSCRIPTEN_KEEPALIVE void troopline_context_lost() {
    if (g_loop) g_loop->ContextLost();
}

EMSCRIPTEN_KEEPALIVE void troopline_context_restored() {
    if (g_loop) g_loop->ContextRestored();
}

// IndexedDB refused (private mode, quota): said once; the game plays on with this page's memory.
EMSCRIPTEN_KEEPALIVE void troopline_storage_failed(const char* what) {
    if (g_storageReported) return;
    g_storageReported = true;
    engine::Debug::LogError(std::string("saves: the browser's storage refused the save folder (") + what +
                            "); progress is kept only while this page stays open");
}

}  // extern "C"

#endif  // __EMSCRIPTEN__
