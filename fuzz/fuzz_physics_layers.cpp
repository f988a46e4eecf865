// Physics layer files from arbitrary bytes: parse the text directly, then load the same bytes as
// <dataRoot>/Resources/Physics/Layers.json through a world's physics when accepted; must never crash, an
// accepted file must give unique names and a symmetric collision matrix, and the world must get exactly it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

struct Root {
    fs::path path;
    Root() {
        path = fs::temp_directory_path() / ("troopline-fuzz-layers-" + std::to_string(::getpid()));
        fs::create_directories(path / "Resources/Physics");
    }
    ~Root() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void CheckAccepted(const LayerSettings& s) {
    for (size_t a = 0; a < 32; ++a) {
        for (size_t b = 0; b < 32; ++b)
            if (((s.collides[a] >> b) & 1u) != ((s.collides[b] >> a) & 1u)) std::abort();
        for (size_t b = 0; b < a; ++b)
            if (!s.names[a].empty() && s.names[a] == s.names[b]) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static bool quiet = (Debug::SetConsoleEnabled(false), true);
    (void)quiet;
    static Root root;
    const std::string text(reinterpret_cast<const char*>(bytes), size);

    LayerSettings parsed;
    std::string error;
    const bool ok = LayerSettings::Parse(text, "Layers.json", parsed, error);
    if (!ok) {
        if (error.rfind("Layers.json: ", 0) != 0) std::abort();
        return 0;  // the loader runs the same parse; a world per rejected file only slows the search
    }
    CheckAccepted(parsed);

    {
        std::ofstream out(root.path / "Resources/Physics/Layers.json", std::ios::binary | std::ios::trunc);
        out << text;
    }
    WorldOptions o;
    o.dataRoot = root.path.string();
    World world(o);
    auto& physics = world.GetSystem<PhysicsSystem>();
    const LayerSettings& used = physics.layers();
    const LayerSettings& want = parsed;
    for (int l = 0; l < 32; ++l) {
        if (used.names[(size_t)l] != want.names[(size_t)l] || used.collides[(size_t)l] != want.collides[(size_t)l])
            std::abort();
        if (!want.names[(size_t)l].empty() && world.NameToLayer(want.names[(size_t)l]) != l) std::abort();
        for (int m = 0; m < 32; ++m)
            if (physics.LayersCollide(l, m) != (((want.collides[(size_t)l] >> m) & 1u) != 0)) std::abort();
    }
    world.DestroyAll();
    return 0;
}
