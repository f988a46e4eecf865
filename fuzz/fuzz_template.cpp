// Template and data-asset JSON from arbitrary bytes: load, instantiate, clone, step; must never crash.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Debug.h"
#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"

namespace {

using namespace engine;

enum class FzKind { One, Two };

// A plain value type, neither Asset nor Component, so the loader meets it nested inside both: once
// as a single field and once as list elements.
struct FzRecord {
    int hp = 0;
    std::vector<Vector2> points;
    static void Reflect(Type<FzRecord>& t) { t.field("hp", &FzRecord::hp).field("points", &FzRecord::points); }
};

class FzData : public Asset {
public:
    int count = 0;
    std::string title;
    FzKind kind = FzKind::One;
    FzRecord record;
    // The class holds a list of its own type, so its field description is recursive and the input
    // can aim at nested data.
    std::vector<std::shared_ptr<FzData>> more;
    Prefab prefab;
    static void Reflect(Type<FzData>& t) {
        t.base<Asset>()
            .field("count", &FzData::count)
            .field("title", &FzData::title)
            .field("kind", &FzData::kind)
            .field("record", &FzData::record)
            .field("more", &FzData::more)
            .field("prefab", &FzData::prefab);
    }
};

class FzPart : public Component {
public:
    float weight = 0;
    void Hit(int n) { weight += (float)n; }
    static void Reflect(Type<FzPart>& t) { t.base<Component>().field("weight", &FzPart::weight).method("Hit", &FzPart::Hit); }
};

class FzUnit : public Component {
public:
    int level = 0;
    FzKind kind = FzKind::One;
    Vector3 center;
    Quaternion turn;
    Color tint;
    FzRecord record;
    std::vector<FzRecord> records;
    // Three shapes of reference: to an object, to one exact component type, and to the component
    // base class inside a list.
    Ref<GameObject> body;
    Ref<FzPart> part;
    std::vector<Ref<Component>> others;
    BindableEvent onHit;
    std::shared_ptr<FzData> data;
    Prefab prefab;
    // Invokes the event as it was loaded, so whatever the input put into onHit is exercised and
    // not just parsed.
    void Start() override { onHit.Invoke(); }
    static void Reflect(Type<FzUnit>& t) {
        t.base<Component>()
            .field("level", &FzUnit::level)
            .field("kind", &FzUnit::kind)
            .field("center", &FzUnit::center)
            .field("turn", &FzUnit::turn)
            .field("tint", &FzUnit::tint)
            .field("record", &FzUnit::record)
            .field("records", &FzUnit::records)
            .field("body", &FzUnit::body)
            .field("part", &FzUnit::part)
            .field("others", &FzUnit::others)
            .field("onHit", &FzUnit::onHit)
            .field("data", &FzUnit::data)
            .field("prefab", &FzUnit::prefab);
    }
};

// Prepares what all inputs share and returns the data root. The types must be registered before a
// world loads JSON that names them.
std::string Setup() {
    TypeRegistry& r = TypeRegistry::Get();
    RegisterCoreTypes(r);
    RegisterDataTypes(r);
    r.Enum<FzKind>("FzKind", {{"One", FzKind::One}, {"Two", FzKind::Two}});
    r.Register<FzRecord>("FzRecord");
    r.Register<FzData>("FzData");
    r.Register<FzPart>("FzPart");
    r.Register<FzUnit>("FzUnit");
    Debug::SetConsoleEnabled(false);
    // The process id keeps fuzzers that run side by side from overwriting each other's Input.json.
    auto root = std::filesystem::temp_directory_path() / ("troopline-fuzz-template-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Resources/Fuzz");
    // Two well-formed neighbours of Input.json, so an input that refers to another file can find a
    // real one.
    std::ofstream(root / "Resources/Fuzz/Helper.json")
        << R"({"name": "Helper", "children": [{"id": "inner", "name": "Inner", "components": [{"component": "FzPart"}]}]})";
    std::ofstream(root / "Resources/Fuzz/Data.json") << R"({"count": 2, "kind": "Two"})";
    // The scratch folder goes with the process.
    static const std::filesystem::path cleanup = root;
    // atexit takes a plain function pointer, so the lambda cannot capture and reads the static
    // path instead. That static is built before this call, so it is still alive when the handler
    // runs. The error_code overload keeps a failed removal from throwing during exit.
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(cleanup, ec);
    });
    return root.string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    // Set up on the first input only; later calls reuse the folder and the registered types.
    static const std::string root = Setup();
    {
        // The inner block closes the stream, so the bytes are on disk before Load reads them.
        // Truncation matters too: a 5-byte input after a 9-byte one must not keep the last 4 old
        // bytes.
        std::ofstream out(root + "/Resources/Fuzz/Input.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes), (std::streamsize)size);
    }
    WorldOptions o;
    o.dataRoot = root;
    World world(o);
    world.SetLayerName(8, "Soldier");
    if (auto t = Resources::Load<Template>("Fuzz/Input")) {
        if (GameObject* go = Instantiate(t)) {
            GameObject* parent = GameObject::Create("Parent");
            // Copies a live object, a different route from building one out of a template.
            Instantiate(go, parent->transform());
            if (auto* u = go->GetComponentInChildren<FzUnit>(true)) {
                if (u->prefab) Instantiate(u->prefab, Vector3(1, 2, 3), Quaternion::identity());
                Instantiate(u, parent->transform());
            }
            world.Step(1.0f / 60.0f);
        }
    }
    // Reads the same bytes again as a data asset, whether or not they made a template. The result
    // is dropped because loading is the whole exercise.
    Resources::Load<FzData>("Fuzz/Input");
    world.DestroyAll();
    return 0;
}
