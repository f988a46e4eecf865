// Layer names and the collision matrix from data.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/Debug.h"
#include "platform/data/Resources.h"
#include "platform/physics/Physics.h"

namespace engine {

// Slots not set here stay unnamed, and every bit of the matrix is on, so all layers collide at
// first. Parse starts from these values, so a file without "layers" keeps these names and its
// pairs may refer to them.
LayerSettings::LayerSettings() {
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    collides.fill(0xffffffffu);
}

namespace {
// Returns false in every case, so a caller can fill in the error and leave in one statement.
bool Fail(std::string& error, const std::string& file, const std::string& field, const std::string& what) {
    error = file + ": field '" + field + "': " + what;
    return false;
}
}  // namespace

// {"layers": [32 names at most, "" for unnamed], "ignoreCollisions": [["A", "B"], ...]}
bool LayerSettings::Parse(const std::string& text, const std::string& file, LayerSettings& out, std::string& error) {
    // The last argument turns exceptions off; bad text comes back as a discarded value instead.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = file + ": not valid JSON";
        return false;
    }
    if (!j.is_object()) return Fail(error, file, "/", "expected an object with \"layers\" and \"ignoreCollisions\"");
    // Everything is built in a local copy that reaches `out` only at the end, so a failure at any
    // point leaves the caller's settings as they were.
    LayerSettings s;
    // Unknown keys are errors, so a misspelt field gets reported instead of being silently
    // ignored.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "layers" && it.key() != "ignoreCollisions")
            return Fail(error, file, it.key(), "unknown field (expected \"layers\" or \"ignoreCollisions\")");
    if (j.contains("layers")) {
        const auto& layers = j["layers"];
        if (!layers.is_array() || layers.size() > 32)
            return Fail(error, file, "layers", "expected a list of at most 32 layer names");
        // A list replaces the built-in names instead of adding to them: one with three entries
        // leaves layers 3 to 31 unnamed.
        s.names.fill("");
        for (size_t i = 0; i < layers.size(); ++i) {
            const std::string field = "layers/" + std::to_string(i);
            if (!layers[i].is_string()) return Fail(error, file, field, "expected a layer name (text, \"\" for none)");
            std::string name = layers[i].get<std::string>();
            // Many slots may be unnamed, so empty names skip this check. Other names must be
            // unique because the pairs below find layers by name.
            for (size_t k = 0; k < i && !name.empty(); ++k)
                if (s.names[k] == name) return Fail(error, file, field, "duplicate layer name \"" + name + "\"");
            s.names[i] = std::move(name);
        }
    }
    if (j.contains("ignoreCollisions")) {
        const auto& pairs = j["ignoreCollisions"];
        if (!pairs.is_array()) return Fail(error, file, "ignoreCollisions", "expected a list of pairs of layer names");
        for (size_t i = 0; i < pairs.size(); ++i) {
            const std::string field = "ignoreCollisions/" + std::to_string(i);
            const auto& p = pairs[i];
            if (!p.is_array() || p.size() != 2) return Fail(error, file, field, "expected a pair of layer names");
            int idx[2];
            for (size_t k = 0; k < 2; ++k) {
                const std::string f = field + "/" + std::to_string(k);
                // An empty name would match any unnamed slot, so it is refused before the lookup.
                if (!p[k].is_string() || p[k].get<std::string>().empty())
                    return Fail(error, file, f, "expected a layer name");
                const std::string name = p[k].get<std::string>();
                idx[k] = -1;
                for (int l = 0; l < 32; ++l)
                    if (s.names[(size_t)l] == name) idx[k] = l;
                if (idx[k] < 0) return Fail(error, file, f, "unknown layer \"" + name + "\"");
            }
            // Both rows are cleared to keep the matrix symmetric, so the order of the arguments to
            // LayersCollide does not matter. A pair of layers 4 and 5 clears bit 5 of row 4 and
            // bit 4 of row 5; a layer paired with itself clears its own bit.
            s.collides[(size_t)idx[0]] &= ~(1u << idx[1]);
            s.collides[(size_t)idx[1]] &= ~(1u << idx[0]);
        }
    }
    out = s;
    return true;
}

// True means a file was read and applied. False covers both a missing file, which is not logged,
// and a bad one, which is; `out` and the world's names are then untouched.
bool LoadPhysicsLayers(World& world, LayerSettings& out) {
    if (world.options().dataRoot.empty()) return false;
    const std::string path = world.options().dataRoot + "/Resources/Physics/Layers.json";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;  // no file: the built-in layers
    std::string text, error;
    if (!Resources::ReadFile(path, text, error)) {
        Debug::LogError(error);
        return false;
    }
    LayerSettings parsed;
    if (!LayerSettings::Parse(text, path, parsed, error)) {
        Debug::LogError(error);
        return false;
    }
    out = parsed;
    // Unnamed slots are passed on too, since the file's list may have dropped a built-in name.
    for (int i = 0; i < 32; ++i) world.SetLayerName(i, out.names[(size_t)i]);
    return true;
}

}  // namespace engine
