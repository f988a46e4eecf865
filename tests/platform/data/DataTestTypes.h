// Small component and asset types used by the data tests.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"

namespace datatest {

using namespace engine;

// Lifecycle calls in order, as "<object>.<Type>.<Callback>".
inline std::vector<std::string>& Calls() {
    // One list for the whole program, since an inline function shares its static across source
    // files. It comes back by reference, so a caller can also empty it; nothing here does, and
    // entries pile up from one test to the next until someone clears them.
    static std::vector<std::string> c;
    return c;
}

// Data files name these values by the strings given in RegisterDataTestTypes, so a new value needs
// an entry there too.
enum class DtKind { Melee, Archer, Cannon };

struct DtAttribute {
    int hp = 0;
    float speed = 1.0f;
    static void Reflect(Type<DtAttribute>& t) { t.field("hp", &DtAttribute::hp).field("speed", &DtAttribute::speed); }
};

class DtStats : public Asset {
public:
    int count = 0;
    std::string title;
    std::vector<float> numbers;
    DtKind kind = DtKind::Melee;
    DtAttribute attribute;
    // The strings are the keys a data file may use. A key that is not listed, here or in a base,
    // fails the load as an unknown field.
    static void Reflect(Type<DtStats>& t) {
        t.base<Asset>()
            .field("count", &DtStats::count)
            .field("title", &DtStats::title)
            .field("numbers", &DtStats::numbers)
            .field("kind", &DtStats::kind)
            .field("attribute", &DtStats::attribute);
    }
};

class DtPart : public Component {
public:
    float weight = 0.0f;
    int hits = 0;
    void Hit(int n) { hits += n; }
    void Awake() override { Calls().push_back(name() + ".DtPart.Awake"); }
    void OnEnable() override { Calls().push_back(name() + ".DtPart.OnEnable"); }
    void Start() override { Calls().push_back(name() + ".DtPart.Start"); }
    // hits stays out of the field list, so it is plain run-time state that changes through Hit,
    // which can be called by name.
    static void Reflect(Type<DtPart>& t) { t.base<Component>().field("weight", &DtPart::weight).method("Hit", &DtPart::Hit); }
};

class DtUnit : public Component {
public:
    int level = 0;
    DtKind kind = DtKind::Melee;
    DtAttribute attribute;
    Vector3 center;
    Color tint;
    std::vector<int> values;
    Ref<GameObject> body;
    Ref<DtPart> part;
    std::vector<Ref<DtPart>> parts;
    BindableEvent onHit;
    std::shared_ptr<DtStats> stats;
    Prefab shot;
    // Not reflected: run-time state a clone must not take over.
    int ticks = 0;
    bool bodyBoundAtAwake = false;

    void Tick() { ++ticks; }
    // Has no end of its own: each resume adds one tick and suspends again until Wait::Frame lets
    // it go on, so ticks counts the resumes.
    engine::Routine Loop() {
        for (;;) {
            ++ticks;
            co_await Wait::Frame();
        }
    }
    void Awake() override {
        // Records whether body already pointed at an object when Awake ran. Looking later could
        // not tell, as the reference might have been bound in between.
        bodyBoundAtAwake = body.get() != nullptr;
        Calls().push_back(name() + ".DtUnit.Awake");
    }
    void OnEnable() override { Calls().push_back(name() + ".DtUnit.OnEnable"); }
    void Start() override { Calls().push_back(name() + ".DtUnit.Start"); }

    static void Reflect(Type<DtUnit>& t) {
        t.base<Component>()
            .field("level", &DtUnit::level)
            .field("kind", &DtUnit::kind)
            .field("attribute", &DtUnit::attribute)
            .field("center", &DtUnit::center)
            .field("tint", &DtUnit::tint)
            .field("values", &DtUnit::values)
            .field("body", &DtUnit::body)
            .field("part", &DtUnit::part)
            .field("parts", &DtUnit::parts)
            .field("onHit", &DtUnit::onHit)
            .field("stats", &DtUnit::stats)
            .field("shot", &DtUnit::shot)
            .method("Tick", &DtUnit::Tick);
    }
};

// May be called before every test: the two platform calls run each time, while the types below are
// registered on the first call only.
inline void RegisterDataTestTypes() {
    TypeRegistry& r = TypeRegistry::Get();
    RegisterCoreTypes(r);
    RegisterDataTypes(r);
    // DtUnit is registered last, so finding it means the other types are in as well. Keep it last
    // when adding a type.
    if (r.Find("DtUnit")) return;
    r.Enum<DtKind>("DtKind", {{"Melee", DtKind::Melee}, {"Archer", DtKind::Archer}, {"Cannon", DtKind::Cannon}});
    r.Register<DtAttribute>("DtAttribute");
    r.Register<DtStats>("DtStats");
    r.Register<DtPart>("DtPart");
    r.Register<DtUnit>("DtUnit");
}

}  // namespace datatest
