/*
 * Looks up fields and methods by name at run time and converts reflected values between memory and
 * JSON for loading, writing and cloning. A single registry maps the dynamic type of an object, or
 * a type name, to its TypeInfo; a type has to be registered before lookups or calls on it can
 * succeed. Calls by name run from TypeRegistry::Call through TypeOf to TypeInfo::Call, which finds
 * the method along the base chain and invokes it on a suitably adjusted pointer. Value types write
 * into caller-owned memory and report bad input to the LoadContext, so one load can collect
 * several errors. BindableEvent joins both halves: its calls are loaded from JSON with deferred
 * targets, then sent by name through the registry.
 */
#include "platform/core/Reflection.h"

#include <climits>

#include <cmath>

#include "platform/core/Debug.h"
#include "platform/core/Event.h"
#include "platform/core/GameObject.h"

namespace engine {

// ---- TypeInfo ----------------------------------------------------------------------------------

bool TypeInfo::IsA(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == other) return true;
    return false;
}

// Searches from the most derived type upwards, so a derived field hides a base field of the same
// name. On success self points at the subobject that declares the field, which is what the field's
// accessors expect; on failure self is left unchanged. A null self is allowed and stays null
// during the walk.
const FieldInfo* TypeInfo::FindField(const std::string& n, void*& self) const {
    void* p = self;
    for (const TypeInfo* t = this; t; t = t->base) {
        for (auto& f : t->fields)
            if (f.name == n) {
                self = p;
                return &f;
            }
        // A base subobject may sit at a different address than the derived object, so the pointer
        // moves up together with the type.
        if (t->toBase && p) p = t->toBase(p);
    }
    return nullptr;
}

// Same walk as FindField, but the argument count must match too: a derived method with one
// argument does not hide a base method of that name with none.
const MethodInfo* TypeInfo::FindMethod(const std::string& n, int argc, void*& self) const {
    void* p = self;
    for (const TypeInfo* t = this; t; t = t->base) {
        for (auto& m : t->methods)
            if (m.name == n && m.argc == argc) {
                self = p;
                return &m;
            }
        if (t->toBase && p) p = t->toBase(p);
    }
    return nullptr;
}

// Ignores the argument count, so true here does not guarantee that Call finds a match for a given
// argument.
bool TypeInfo::HasMethod(const std::string& n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == n) return true;
    return false;
}

// The result tells whether a method was found and invoked, not what the method returned. An empty
// Arg selects the overload without arguments, any other value the one with a single argument.
bool TypeInfo::Call(Object* obj, const std::string& method, const Arg& arg) const {
    if (!obj || !fromObject) return false;
    // fromObject yields the address as the type itself sees it; FindMethod may then move it
    // further to a base.
    void* self = fromObject(obj);
    int argc = std::holds_alternative<std::monostate>(arg) ? 0 : 1;
    const MethodInfo* m = FindMethod(method, argc, self);
    if (!m) return false;
    m->invoke(self, arg);
    return true;
}

// Exact, case-sensitive match; out keeps its old value on failure.
bool EnumInfo::Parse(const std::string& text, long long& out) const {
    for (auto& [n, v] : members)
        if (n == text) {
            out = v;
            return true;
        }
    return false;
}

// When two members share a value, the first in the list gives the name. A value without a member
// comes back as its decimal digits.
std::string EnumInfo::NameOf(long long v) const {
    for (auto& [n, x] : members)
        if (x == v) return n;
    return std::to_string(v);
}

// The upper bound is tested before the conversion to signed: 18446744073709551615 would otherwise
// turn into -1 and could match a member with that value.
bool EnumInfo::HasValue(const Json& j, long long& out) const {
    if (!j.is_number_integer() || (j.is_number_unsigned() && j.get<unsigned long long>() > (unsigned long long)LLONG_MAX))
        return false;
    const long long n = j.get<long long>();
    for (auto& m : members)
        if (m.second == n) {
            out = n;
            return true;
        }
    return false;
}

// Gives text such as "Low = 0, High = 1", or an empty string for an enum without members.
std::string EnumInfo::MemberList() const {
    std::string out;
    for (auto& [n, v] : members) out += (out.empty() ? "" : ", ") + n + " = " + std::to_string(v);
    return out;
}

// ---- TypeRegistry -----------------------------------------------------------------------------

TypeRegistry& TypeRegistry::Get() {
    // Built on first use, so registration code that runs during static initialisation can already
    // reach it.
    static TypeRegistry r;
    return r;
}

// Returns the existing entry when the type is known, and then ignores the name. Entries are held
// by unique_ptr, so the raw pointers in byName_ stay valid while the maps grow.
TypeInfo& TypeRegistry::Slot(std::type_index t, const std::string& name) {
    auto it = byType_.find(t);
    if (it != byType_.end()) return *it->second;
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = t;
    TypeInfo& ref = *info;
    byType_.emplace(t, std::move(info));
    // A second type registered under the same name takes the name over; the first remains
    // reachable by type.
    byName_[name] = &ref;
    return ref;
}

// The current name must be registered first, otherwise nothing happens. emplace keeps an existing
// entry, so an alias cannot displace a name already in use.
void TypeRegistry::Alias(const std::string& formerName, const std::string& name) {
    auto it = byName_.find(name);
    if (it != byName_.end()) byName_.emplace(formerName, it->second);
}

const TypeInfo* TypeRegistry::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second.get();
}

// Looks up the exact dynamic type: an unregistered subclass gives null even if its base is
// registered. The null test comes first because typeid on a dereferenced null pointer throws.
const TypeInfo* TypeRegistry::TypeOf(const Object* o) const {
    if (!o) return nullptr;
    return Find(std::type_index(typeid(*o)));
}

const EnumInfo* TypeRegistry::FindEnum(std::type_index t) const {
    auto it = enums_.find(t);
    return it == enums_.end() ? nullptr : &it->second;
}

bool TypeRegistry::Call(Object* obj, const std::string& method, const Arg& arg) const {
    const TypeInfo* t = TypeOf(obj);
    return t && t->Call(obj, method, arg);
}

// ---- value types ------------------------------------------------------------------------------

static bool ReadFloats(const Json& j, float* out, size_t n) {
    // The length is checked before anything is written, so callers can try several lengths on one
    // buffer. A non-numeric element can still leave the earlier ones overwritten.
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

// KIND names both the ValueKind and the From/To function pair through token pasting, so those
// functions must be defined above the SIMPLE lines.
#define SIMPLE(T, KIND, EXPECTED, ...)                                                      \
    const ValueType* ValueTraits<T>::Get() {                                                 \
        static SimpleValueType<T> t(#T, ValueKind::KIND, &From##KIND, &To##KIND, EXPECTED);   \
        return &t;                                                                           \
    }

// An integer outside int's range is rejected, not wrapped (4294967396 is not 100).
static bool FromInt(int& v, const Json& j) {
    // Unsigned values also count as integers in the JSON library, so they are tested first; one
    // beyond the long long range would otherwise read as negative.
    if (j.is_number_unsigned()) {
        if (j.get<unsigned long long>() > (unsigned long long)INT_MAX) return false;
    } else if (j.is_number_integer()) {
        long long n = j.get<long long>();
        if (n < INT_MIN || n > INT_MAX) return false;
    } else {
        return false;
    }
    v = (int)j.get<long long>();
    return true;
}
static Json ToInt(const int& v) { return v; }
static bool FromFloat(float& v, const Json& j) {
    if (!j.is_number()) return false;
    v = j.get<float>();
    // Checked after narrowing: 1e300 is finite as a double but not as a float. The destination has
    // already been written when this fails.
    return std::isfinite(v);
}
static Json ToFloat(const float& v) { return v; }
static bool FromDouble(double& v, const Json& j) {
    if (!j.is_number()) return false;
    v = j.get<double>();
    return std::isfinite(v);
}
static Json ToDouble(const double& v) { return v; }
static bool FromBool(bool& v, const Json& j) {
    if (!j.is_boolean()) return false;
    v = j.get<bool>();
    return true;
}
static Json ToBool(const bool& v) { return v; }
static bool FromString(std::string& v, const Json& j) {
    if (!j.is_string()) return false;
    v = j.get<std::string>();
    return true;
}
static Json ToString(const std::string& v) { return v; }
static bool FromVector2(Vector2& v, const Json& j) { return ReadFloats(j, &v.x, 2); }
static Json ToVector2(const Vector2& v) { return Json::array({v.x, v.y}); }
static bool FromVector3(Vector3& v, const Json& j) { return ReadFloats(j, &v.x, 3); }
static Json ToVector3(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
static bool FromVector4(Vector4& v, const Json& j) { return ReadFloats(j, &v.x, 4); }
static Json ToVector4(const Vector4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
// The array length picks the form: three numbers are Euler angles, four a quaternion, normalised
// so that hand-written values need not have unit length. ToQuaternion writes the three-number
// form.
static bool FromQuaternion(Quaternion& v, const Json& j) {
    float f[4];
    if (ReadFloats(j, f, 3)) {
        v = Quaternion::Euler(f[0], f[1], f[2]);
        return true;
    }
    if (ReadFloats(j, f, 4)) {
        v = Quaternion::Normalize(Quaternion(f[0], f[1], f[2], f[3]));
        return true;
    }
    return false;
}
static Json ToQuaternion(const Quaternion& v) {
    Vector3 e = v.eulerAngles();
    return Json::array({e.x, e.y, e.z});
}
static bool FromColor(Color& v, const Json& j) {
    if (j.is_string()) return Color::TryParseHtml(j.get<std::string>(), v);
    // Alpha starts at 1 for the three-number form: [1, 0, 0] fails the length test for four,
    // leaves the buffer untouched and becomes (1, 0, 0, 1).
    float f[4] = {0, 0, 0, 1};
    if (ReadFloats(j, f, 4) || ReadFloats(j, f, 3)) {
        v = Color(f[0], f[1], f[2], f[3]);
        return true;
    }
    return false;
}
static Json ToColor(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }

// Ints say which way a value was wrong: not a whole number, or one beyond the int range.
struct IntValueType : SimpleValueType<int> {
    IntValueType() : SimpleValueType<int>("int", ValueKind::Int, &FromInt, &ToInt, "an integer") {}
    bool FromJson(void* dst, const Json& j, LoadContext& ctx) const override {
        if (FromInt(*static_cast<int*>(dst), j)) return true;
        if (j.is_number_integer())
            return ctx.Fail("an integer from -2147483648 to 2147483647 (" + j.dump() + " is out of range)");
        return ctx.Fail("an integer");
    }
};
const ValueType* ValueTraits<int>::Get() {
    static IntValueType t;
    return &t;
}
SIMPLE(float, Float, "a number")
SIMPLE(bool, Bool, "true or false")
SIMPLE(std::string, String, "a text")
SIMPLE(Vector2, Vector2, "an array of 2 numbers")
SIMPLE(Vector3, Vector3, "an array of 3 numbers")
SIMPLE(Vector4, Vector4, "an array of 4 numbers")
SIMPLE(Quaternion, Quaternion, "Euler angles [x, y, z] in degrees or a quaternion [x, y, z, w]")
SIMPLE(Color, Color, "a colour [r, g, b, a] or \"#RRGGBBAA\"")
const ValueType* ValueTraits<double>::Get() {
    // Written out because its kind is Float, for which SIMPLE would pick the float converters.
    static SimpleValueType<double> t("double", ValueKind::Float, &FromDouble, &ToDouble, "a number");
    return &t;
}
#undef SIMPLE

// Loads over the existing record: fields absent from the JSON keep their values. An unknown or bad
// field fails the load, but the remaining keys are still processed.
bool RecordValueTypeBase::FromJson(void* dst, const Json& j, LoadContext& ctx) const {
    const TypeInfo* t = info();
    if (!j.is_object()) return ctx.Fail("an object with the fields of " + (t ? t->name : std::string("a record")));
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        LoadContext::Scope s(ctx, it.key());
        // Reset for each key, since FindField may move it to a base subobject.
        void* self = dst;
        const FieldInfo* f = t ? t->FindField(it.key(), self) : nullptr;
        if (!f) {
            ok = ctx.Fail("a field of " + (t ? t->name : std::string("the record")) + " (unknown field \"" + it.key() + "\")");
            continue;
        }
        // load stands before ok so that an earlier failure does not short-circuit it.
        ok = f->load(self, it.value(), ctx) && ok;
    }
    return ok;
}

void RecordValueTypeBase::Copy(void* dst, const void* src, const CloneContext& ctx) const {
    Assign(dst, src);
    const TypeInfo* t = info();
    if (!t) return;
    // Field by field again so references inside the record are remapped.
    for (const TypeInfo* ti = t; ti; ti = ti->base)
        for (auto& f : ti->fields) f.copy(dst, src, ctx);
}

Json RecordValueTypeBase::ToJson(const void* src) const {
    Json out = Json::object();
    const TypeInfo* t = info();
    if (!t) return out;
    // Fields without an address function are left out. The const_cast only satisfies that
    // function's signature; the record is just read.
    for (auto& f : t->fields)
        if (f.address) out[f.name] = f.type->ToJson(f.address(const_cast<void*>(src)));
    return out;
}

// ---- BindableEvent ----------------------------------------------------------------------------

void BindableEvent::Invoke() {
    // Calls bound in data first, then listeners added at run time.
    auto calls = persistentCalls;
    // Iterates over a copy, so a called method may change the event's own list without
    // invalidating the loop.
    for (auto& c : calls) {
        // Resolved right before each call, so a target destroyed by an earlier call is skipped
        // silently. Only a live target without a matching method gives a warning.
        Object* target = c.target.get();
        if (!target) continue;
        Arg arg = c.hasArgument ? c.argument : Arg{};
        if (!TypeRegistry::Get().Call(target, c.method, arg))
            Debug::LogWarning("Event call " + c.method + " found no method with " + (c.hasArgument ? "one argument" : "no argument") +
                              " on " + target->name());
    }
    runtime_.Invoke();
}

namespace {
struct BindableEventValueType : ValueType {
    BindableEventValueType() {
        name = "event";
        kind = ValueKind::Other;
    }
    // [{"target": {"ref": "#id", "component": "Type"}, "method": "Name", "argument": value}]
    bool FromJson(void* dst, const Json& j, LoadContext& ctx) const override {
        auto* ev = static_cast<BindableEvent*>(dst);
        if (!j.is_array()) return ctx.Fail("a list of calls {\"target\": ref, \"method\": name, \"argument\": value}");
        ev->persistentCalls.clear();
        // Sized once up front because the deferred callbacks below keep references to the
        // elements; the list must not be resized or replaced until they have run. A malformed
        // entry leaves its slot at the defaults.
        ev->persistentCalls.resize(j.size());
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            LoadContext::Scope s(ctx, std::to_string(i));
            const Json& c = j[i];
            if (!c.is_object() || !c.contains("target") || !c.contains("method") || !c["method"].is_string()) {
                ok = ctx.Fail("a call {\"target\": ref, \"method\": name}");
                continue;
            }
            PersistentCall& pc = ev->persistentCalls[i];
            pc.method = c["method"].get<std::string>();
            if (c.contains("argument")) {
                const Json& a = c["argument"];
                pc.hasArgument = true;
                // The JSON form decides the argument type: 5 is passed as an int, 5.0 as a float.
                // The integer test has to precede is_number, which accepts both.
                if (a.is_boolean()) pc.argument = a.get<bool>();
                else if (a.is_number_integer()) {
                    int n = 0;
                    if (FromInt(n, a)) pc.argument = n;
                    else ok = ctx.Fail("an integer argument from -2147483648 to 2147483647");
                }
                else if (a.is_number()) pc.argument = a.get<float>();
                else if (a.is_string()) pc.argument = a.get<std::string>();
                else ok = ctx.Fail("an argument that is a number, a text or true/false");
            }
            LoadContext::Scope st(ctx, "target");
            // The target may not exist yet while loading, so the callback stores it later. The
            // call stands before ok so that the reference is queued even after a bad argument.
            ok = ctx.DeferRef(c["target"], [&pc](Object* o) {
                pc.target = o;
                return true;
            }, "object") && ok;
        }
        return ok;
    }
    void Copy(void* dst, const void* src, const CloneContext& ctx) const override {
        auto* d = static_cast<BindableEvent*>(dst);
        auto* s = static_cast<const BindableEvent*>(src);
        // Run-time listeners are not copied; data-bound calls are, with their targets remapped.
        d->persistentCalls = s->persistentCalls;
        // A target that is already gone is not remapped; its copied reference still reads null.
        for (auto& c : d->persistentCalls)
            if (Object* o = c.target.get()) c.target = ctx.Remap(o);
    }
};
}  // namespace

const ValueType* ValueTraits<BindableEvent>::Get() {
    static BindableEventValueType t;
    return &t;
}

// ---- core types -------------------------------------------------------------------------------

void RegisterCoreTypes(TypeRegistry& r) {
    // Transform is registered last, so finding it means the other two are present and a repeated
    // call does nothing.
    if (r.Find("Transform")) return;
    r.Register<GameObject>("GameObject");
    r.Register<Component>("Component");
    r.Register<Transform>("Transform");
}

}  // namespace engine
