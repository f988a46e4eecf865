// Reflected data assets from arbitrary bytes: the same JSON loaded through Resources as a material, the
// panel and level tables, the game configuration and as an asset of any type; whatever loads is used
// (properties read, copies made, prefabs instantiated). Must never crash; a failed load names its error.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "army/RegisterArmyTypes.h"
#include "flow/GameData.h"
#include "flow/RegisterFlowTypes.h"
#include "kit/RegisterKitTypes.h"
#include "platform/anim/Animator.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"
#include "platform/framing/FramingGroup.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/RenderTypes.h"
#include "platform/tween/TweenPath.h"
#include "platform/ui/UI.h"
#include "services/RegisterServicesTypes.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
namespace Data = Scripts::TamskGameKit::Data;

// Each input is written as one JSON file under a per-process data root and loaded five times
// through Resources inside a fresh world, each time as a different type. Root is built on the
// first input and kept for later ones; it registers the types before any load and writes two
// well-formed assets that an input can refer to. Each load is followed by a check of its error
// text, then by use of the result: materials are copied and read, prefabs are spawned under a
// holder object. The world is stepped once and emptied at the end.
struct Root {
    fs::path path;
    Root() {
        TypeRegistry& r = TypeRegistry::Get();
        RegisterCoreTypes(r);
        RegisterDataTypes(r);
        RegisterPhysicsTypes(r);
        RegisterRenderTypes(r);
        RegisterUiTypes(r);
        RegisterAnimTypes(r);
        RegisterTweenTypes(r);
        RegisterFramingTypes(r);
        RegisterKitTypes(r);
        RegisterFlowTypes(r);
        RegisterArmyTypes(r);
        RegisterServicesTypes(r);
        Debug::SetConsoleEnabled(false);
        // The process id keeps fuzzers running side by side from overwriting each other's input
        // file.
        path = fs::temp_directory_path() / ("troopline-fuzz-data-" + std::to_string(::getpid()));
        fs::create_directories(path / "Resources/Fuzz");
        // Targets the seeds refer to.
        std::ofstream(path / "Resources/Fuzz/Panel.json")
            << R"({"name": "Panel", "children": [{"name": "Title"}]})";
        std::ofstream(path / "Resources/Fuzz/Mat.json")
            << R"({"color": [1, 1, 1, 0], "shader": "Overlay", "transparent": true, "renderQueue": 3000})";
    }
    ~Root() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Call this straight after the load it checks: lastError() does not say which load it belongs to.
void CheckFailed(const void* asset) {
    if (!asset && Resources::lastError().empty()) std::abort();
}

void UseMaterial(const Material& m) {
    Material copy(m);
    // Walks the source's list while writing to the copy, so the setter cannot disturb the list
    // being iterated.
    for (const auto& f : m.floats) {
        if (!copy.HasProperty(f.name)) std::abort();
        copy.SetFloat(f.name, copy.GetFloat(f.name) + 1.0f);
    }
    for (const auto& c : m.colors) copy.SetColor(c.name, copy.GetColor(c.name));
    copy.GetColor("_Color");
    copy.GetTexture("_MainTex");
    for (const auto& t : copy.textures()) copy.GetTexture(t.name);
}

void Spawn(const Prefab& p, Transform* parent) {
    if (p) Instantiate(p, parent);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static Root root;
    {
        // The inner scope closes the stream, so the bytes are on file before the first load reads
        // them. Truncating drops the tail of a longer earlier input.
        std::ofstream out(root.path / "Resources/Fuzz/Input.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes), (std::streamsize)size);
    }
    WorldOptions o;
    o.dataRoot = root.path.string();
    World world(o);
    GameObject* holder = GameObject::Create("Holder");

    auto material = Resources::Load<Material>("Fuzz/Input");
    CheckFailed(material.get());
    if (material) UseMaterial(*material);

    auto panels = Resources::Load<Data::PanelData>("Fuzz/Input");
    CheckFailed(panels.get());
    if (panels) {
        // A missing row is fine, but a row that is found must carry the name it was looked up by.
        for (auto name : {Data::PanelName::Default, Data::PanelName::MainMenu, Data::PanelName::Failure,
                          Data::PanelName::Victory, Data::PanelName::ClickedCheck, Data::PanelName::Game})
            if (const Data::PanelDataRow* row = panels->Find(name)) {
                if (row->name != name) std::abort();
                Spawn(row->prefeb, holder->transform());
            }
    }

    auto levels = Resources::Load<Data::LevelSceneData>("Fuzz/Input");
    CheckFailed(levels.get());
    if (levels)
        for (const auto& row : levels->Table) Spawn(row.prefeb, holder->transform());

    auto config = Resources::Load<Data::GameConfig>("Fuzz/Input");
    CheckFailed(config.get());
    if (config && config->alphaMat) UseMaterial(*config->alphaMat);

    // Asking for the base type leaves the concrete type open, so the cast picks out materials; on
    // a failed load it simply yields null.
    auto any = Resources::Load<Asset>("Fuzz/Input");
    CheckFailed(any.get());
    if (auto* m = dynamic_cast<Material*>(any.get())) UseMaterial(*m);

    // Gives the spawned objects one frame to run before they are destroyed.
    world.Step(1.0f / 60.0f);
    world.DestroyAll();
    return 0;
}
