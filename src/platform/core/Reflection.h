// Reflection: each component, data asset and record describes its fields and methods once.
// The description drives JSON loading, cloning, calls by name, clip events and data bindings.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace engine {

using Json = nlohmann::json;
class Component;
class DataReport;
struct TypeInfo;

// Argument of a call by name: nothing, or one simple value.
using Arg = std::variant<std::monostate, int, float, bool, std::string, Object*>;

// Filled in by the data loader: where we are in the file, how to report, how to bind references.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Records one error "expected ..." at the current JSON path; returns false for chaining.
    virtual bool Fail(const std::string& expected) = 0;
    // Binds a reference once the whole tree exists. `bind` returns false when the object has the wrong type.
    virtual bool DeferRef(const Json& j, std::function<bool(Object*)> bind, const std::string& wantType) = 0;
    // Current JSON path ("/components/2/damage"); the loader pushes and pops segments.
    std::string path;
    struct Scope {
        Scope(LoadContext& c, const std::string& seg) : ctx(c), saved(c.path.size()) { c.path += "/" + seg; }
        ~Scope() { ctx.path.resize(saved); }
        LoadContext& ctx;
        size_t saved;
    };
};

// Used when cloning a live tree: maps objects inside the cloned tree to their copies.
class CloneContext {
public:
    virtual ~CloneContext() = default;
    // The copy of `o` when it lies inside the cloned tree, else `o` itself.
    virtual Object* Remap(Object* o) const = 0;
};

enum class ValueKind { Int, Float, Bool, String, Enum, Vector2, Vector3, Vector4, Quaternion, Color, Ref, List, Record, Asset, Other };

// Operations on one C++ value type, reached through a field's address.
struct ValueType {
    virtual ~ValueType() = default;
    std::string name;
    ValueKind kind = ValueKind::Other;
    virtual bool FromJson(void* dst, const Json& j, LoadContext& ctx) const = 0;
    virtual void Copy(void* dst, const void* src, const CloneContext& ctx) const = 0;
    virtual Json ToJson(const void* src) const { return nullptr; }
};

// Specialised per C++ type (math and simple types here; refs, lists, enums, records, assets below or in data/).
template <class T, class Enable = void>
struct ValueTraits;

struct FieldInfo {
    std::string name;
    const ValueType* type = nullptr;
    // Address of the field inside the object, or null for a property with getter and setter.
    std::function<void*(void* self)> address;
    std::function<bool(void* self, const Json&, LoadContext&)> load;
    std::function<void(void* dst, const void* src, const CloneContext&)> copy;
    // Typed access for animation tracks and bindings: `value` points at a value of the field's type.
    std::function<void(void* self, const void* value)> set;
    std::function<void(const void* self, void* value)> get;
};

struct MethodInfo {
    std::string name;
    int argc = 0;
    ValueKind argKind = ValueKind::Other;
    std::function<void(void* self, const Arg& arg)> invoke;
};

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, long long>> members;
    bool Parse(const std::string& text, long long& out) const;
    std::string NameOf(long long v) const;
    // Whether the JSON integer `j` is the value of a member; `out` gets it.
    bool HasValue(const Json& j, long long& out) const;
    // "Default = -1, MainMenu = 0, ..." for messages.
    std::string MemberList() const;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    const TypeInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;
    // From an Object* to this type's own pointer (null for records that are not Objects).
    void* (*fromObject)(Object*) = nullptr;
    Component* (*createComponent)() = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // The type's data rules (platform/data/DataCheck): what its fields may hold. Null when it has none.
    std::function<void(const void* self, DataReport& report)> check;

    bool IsA(const TypeInfo* other) const;
    // Finds a field here or in a base type; `self` is adjusted to the type that declares it.
    const FieldInfo* FindField(const std::string& name, void*& self) const;
    const MethodInfo* FindMethod(const std::string& name, int argc, void*& self) const;
    bool HasMethod(const std::string& name) const;
    // Calls a method by name on an Object of this type; false when there is none with that arity.
    bool Call(Object* obj, const std::string& method, const Arg& arg = {}) const;
};

template <class T>
class Type;

// All reflected types, registered explicitly per folder (RegisterCoreTypes, RegisterArmyTypes...).
class TypeRegistry {
public:
    static TypeRegistry& Get();

    template <class T>
    Type<T> Register(const std::string& name);
    template <class E>
    void Enum(const std::string& name, std::vector<std::pair<std::string, E>> members);

    // A second name that data may use for a registered type (a type's former name).
    void Alias(const std::string& formerName, const std::string& name);

    const TypeInfo* Find(const std::string& name) const;
    const TypeInfo* Find(std::type_index t) const;
    template <class T>
    const TypeInfo* Of() const { return Find(std::type_index(typeid(T))); }
    // The most derived registered type of a live object.
    const TypeInfo* TypeOf(const Object* o) const;
    const EnumInfo* FindEnum(std::type_index t) const;
    bool Has(std::type_index t) const { return byType_.count(t) != 0; }
    // Calls a method by name (0-arg overload unless an argument is given).
    bool Call(Object* obj, const std::string& method, const Arg& arg = {}) const;

private:
    TypeInfo& Slot(std::type_index t, const std::string& name);
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> byType_;
    std::unordered_map<std::type_index, EnumInfo> enums_;
};

// ---- Value types for simple values -------------------------------------------------------

template <class V>
struct SimpleValueType : ValueType {
    using FromFn = bool (*)(V&, const Json&);
    using ToFn = Json (*)(const V&);
    SimpleValueType(std::string n, ValueKind k, FromFn f, ToFn t, std::string expected)
        : from_(f), to_(t), expected_(std::move(expected)) {
        name = std::move(n);
        kind = k;
    }
    bool FromJson(void* dst, const Json& j, LoadContext& ctx) const override {
        return from_(*static_cast<V*>(dst), j) ? true : ctx.Fail(expected_);
    }
    void Copy(void* dst, const void* src, const CloneContext&) const override {
        *static_cast<V*>(dst) = *static_cast<const V*>(src);
    }
    Json ToJson(const void* src) const override { return to_(*static_cast<const V*>(src)); }

private:
    FromFn from_;
    ToFn to_;
    std::string expected_;
};

#define ENGINE_DECLARE_VALUE_TRAITS(T) \
    template <>                        \
    struct ValueTraits<T> {            \
        static const ValueType* Get(); \
    };
ENGINE_DECLARE_VALUE_TRAITS(int)
ENGINE_DECLARE_VALUE_TRAITS(float)
ENGINE_DECLARE_VALUE_TRAITS(double)
ENGINE_DECLARE_VALUE_TRAITS(bool)
ENGINE_DECLARE_VALUE_TRAITS(std::string)
ENGINE_DECLARE_VALUE_TRAITS(Vector2)
ENGINE_DECLARE_VALUE_TRAITS(Vector3)
ENGINE_DECLARE_VALUE_TRAITS(Vector4)
ENGINE_DECLARE_VALUE_TRAITS(Quaternion)
ENGINE_DECLARE_VALUE_TRAITS(Color)
#undef ENGINE_DECLARE_VALUE_TRAITS

// Enumerations: written by member name (an integer is accepted too).
template <class E>
struct EnumValueType : ValueType {
    EnumValueType() {
        name = "enum";
        kind = ValueKind::Enum;
    }
    bool FromJson(void* dst, const Json& j, LoadContext& ctx) const override {
        const EnumInfo* info = TypeRegistry::Get().FindEnum(typeid(E));
        long long v = 0;
        // An integer must be the value of a member: a panel name of 99 is no panel.
        if (j.is_number_integer() && info && info->HasValue(j, v)) {
            *static_cast<E*>(dst) = static_cast<E>(v);
            return true;
        }
        if (j.is_string() && info && info->Parse(j.get<std::string>(), v)) {
            *static_cast<E*>(dst) = static_cast<E>(v);
            return true;
        }
        return ctx.Fail("a member of " + (info ? info->name + " (" + info->MemberList() + ")" : std::string("an enumeration")));
    }
    void Copy(void* dst, const void* src, const CloneContext&) const override {
        *static_cast<E*>(dst) = *static_cast<const E*>(src);
    }
    Json ToJson(const void* src) const override {
        const EnumInfo* info = TypeRegistry::Get().FindEnum(typeid(E));
        long long v = (long long)*static_cast<const E*>(src);
        return info ? Json(info->NameOf(v)) : Json(v);
    }
};
template <class E>
struct ValueTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const ValueType* Get() {
        static EnumValueType<E> t;
        return &t;
    }
};

// References to objects and components: {"ref": "#id"} or {"ref": "#id", "component": "Type"}.
template <class T>
struct RefValueType : ValueType {
    RefValueType() {
        name = "reference";
        kind = ValueKind::Ref;
    }
    bool FromJson(void* dst, const Json& j, LoadContext& ctx) const override {
        auto* ref = static_cast<Ref<T>*>(dst);
        if (j.is_null()) {
            *ref = nullptr;
            return true;
        }
        return ctx.DeferRef(
            j,
            [ref](Object* o) {
                T* t = dynamic_cast<T*>(o);
                if (o && !t) return false;
                *ref = t;
                return true;
            },
            TypeName());
    }
    void Copy(void* dst, const void* src, const CloneContext& ctx) const override {
        T* s = static_cast<const Ref<T>*>(src)->get();
        *static_cast<Ref<T>*>(dst) = s ? dynamic_cast<T*>(ctx.Remap(s)) : nullptr;
    }
    static std::string TypeName() {
        const TypeInfo* info = TypeRegistry::Get().Of<T>();
        return info ? info->name : "object";
    }
};
template <class T>
struct ValueTraits<Ref<T>> {
    static const ValueType* Get() {
        static RefValueType<T> t;
        return &t;
    }
};

// Lists of any value type.
template <class V>
struct ListValueType : ValueType {
    ListValueType() {
        name = "list";
        kind = ValueKind::List;
    }
    bool FromJson(void* dst, const Json& j, LoadContext& ctx) const override {
        if (!j.is_array()) return ctx.Fail("a list");
        auto* list = static_cast<std::vector<V>*>(dst);
        list->clear();
        list->resize(j.size());  // elements keep their addresses for deferred references
        const ValueType* el = ValueTraits<V>::Get();
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            LoadContext::Scope s(ctx, std::to_string(i));
            ok = el->FromJson(&(*list)[i], j[i], ctx) && ok;
        }
        return ok;
    }
    void Copy(void* dst, const void* src, const CloneContext& ctx) const override {
        auto* d = static_cast<std::vector<V>*>(dst);
        auto* s = static_cast<const std::vector<V>*>(src);
        d->clear();
        d->resize(s->size());
        const ValueType* el = ValueTraits<V>::Get();
        for (size_t i = 0; i < s->size(); ++i) el->Copy(&(*d)[i], &(*s)[i], ctx);
    }
    Json ToJson(const void* src) const override {
        Json out = Json::array();
        for (auto& v : *static_cast<const std::vector<V>*>(src)) out.push_back(ValueTraits<V>::Get()->ToJson(&v));
        return out;
    }
};
template <class V>
struct ValueTraits<std::vector<V>> {
    static const ValueType* Get() {
        static ListValueType<V> t;
        return &t;
    }
};

// Nested records: plain structs with a static Reflect, loaded field by field.
struct RecordValueTypeBase : ValueType {
    bool FromJson(void* dst, const Json& j, LoadContext& ctx) const override;
    void Copy(void* dst, const void* src, const CloneContext& ctx) const override;
    Json ToJson(const void* src) const override;
    virtual const TypeInfo* info() const = 0;
    virtual void Assign(void* dst, const void* src) const = 0;
};
template <class R>
struct RecordValueType : RecordValueTypeBase {
    RecordValueType() {
        name = "record";
        kind = ValueKind::Record;
    }
    const TypeInfo* info() const override { return TypeRegistry::Get().Of<R>(); }
    void Assign(void* dst, const void* src) const override { *static_cast<R*>(dst) = *static_cast<const R*>(src); }
};
template <class R>
concept ReflectedRecord = requires(Type<R>& t) { R::Reflect(t); } && !std::is_base_of_v<Object, R>;
template <ReflectedRecord R>
struct ValueTraits<R> {
    static const ValueType* Get() {
        static RecordValueType<R> t;
        return &t;
    }
};

// ---- Type<T>: the builder used inside T::Reflect ------------------------------------------

template <class V>
struct IsDeferred : std::false_type {};
template <class T>
struct IsDeferred<Ref<T>> : std::true_type {};
template <class V>
struct IsDeferred<std::vector<V>> : IsDeferred<V> {};

template <class T>
class Type {
public:
    explicit Type(TypeInfo& info) : info_(info) {}
    TypeInfo& info() { return info_; }

    template <class B>
    Type& base() {
        static_assert(std::is_base_of_v<B, T>);
        if (!TypeRegistry::Get().Of<B>()) TypeRegistry::Get().Register<B>(typeid(B).name());
        info_.base = TypeRegistry::Get().Of<B>();
        info_.toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        return *this;
    }

    template <class V>
    Type& field(const std::string& name, V T::*member) {
        FieldInfo f;
        f.name = name;
        f.type = ValueTraits<V>::Get();
        f.address = [member](void* self) -> void* { return &(static_cast<T*>(self)->*member); };
        f.load = [member](void* self, const Json& j, LoadContext& ctx) {
            return ValueTraits<V>::Get()->FromJson(&(static_cast<T*>(self)->*member), j, ctx);
        };
        f.copy = [member](void* dst, const void* src, const CloneContext& ctx) {
            ValueTraits<V>::Get()->Copy(&(static_cast<T*>(dst)->*member), &(static_cast<const T*>(src)->*member), ctx);
        };
        f.set = [member](void* self, const void* v) { static_cast<T*>(self)->*member = *static_cast<const V*>(v); };
        f.get = [member](const void* self, void* v) { *static_cast<V*>(v) = static_cast<const T*>(self)->*member; };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A value reached through a getter and a setter (transform pose, canvas group alpha...).
    template <class V, class G, class S>
    Type& property(const std::string& name, G getter, S setter) {
        // Loading goes through a temporary, and a reference is bound after the whole tree exists.
        static_assert(!IsDeferred<V>::value,
                      "references and lists of them must be fields, not properties");
        FieldInfo f;
        f.name = name;
        f.type = ValueTraits<V>::Get();
        f.load = [getter, setter](void* self, const Json& j, LoadContext& ctx) {
            V tmp = (static_cast<T*>(self)->*getter)();
            if (!ValueTraits<V>::Get()->FromJson(&tmp, j, ctx)) return false;
            (static_cast<T*>(self)->*setter)(tmp);
            return true;
        };
        f.copy = [getter, setter](void* dst, const void* src, const CloneContext&) {
            (static_cast<T*>(dst)->*setter)((static_cast<const T*>(src)->*getter)());
        };
        f.set = [setter](void* self, const void* v) { (static_cast<T*>(self)->*setter)(*static_cast<const V*>(v)); };
        f.get = [getter](const void* self, void* v) { *static_cast<V*>(v) = (static_cast<const T*>(self)->*getter)(); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // The rules of the type's own fields, run by the data checker on every loaded object of the
    // type or of a type derived from it.
    Type& check(void (T::*rule)(DataReport&) const) {
        info_.check = [rule](const void* self, DataReport& report) { (static_cast<const T*>(self)->*rule)(report); };
        return *this;
    }

    template <class R>
    Type& method(const std::string& name, R (T::*m)()) { return method0(name, m); }
    template <class R>
    Type& method(const std::string& name, R (T::*m)() const) { return method0(name, m); }
    template <class R, class A>
    Type& method(const std::string& name, R (T::*m)(A)) {
        using Plain = std::remove_cvref_t<A>;
        MethodInfo mi;
        mi.name = name;
        mi.argc = 1;
        mi.argKind = ArgKindOf<Plain>();
        mi.invoke = [m](void* self, const Arg& arg) {
            Plain v{};
            ConvertArg(arg, v);
            (static_cast<T*>(self)->*m)(v);
        };
        info_.methods.push_back(std::move(mi));
        return *this;
    }

private:
    template <class M>
    Type& method0(const std::string& name, M m) {
        MethodInfo mi;
        mi.name = name;
        mi.argc = 0;
        mi.invoke = [m](void* self, const Arg&) { (static_cast<T*>(self)->*m)(); };
        info_.methods.push_back(std::move(mi));
        return *this;
    }
    template <class P>
    static ValueKind ArgKindOf() {
        if constexpr (std::is_same_v<P, int>) return ValueKind::Int;
        else if constexpr (std::is_same_v<P, float>) return ValueKind::Float;
        else if constexpr (std::is_same_v<P, bool>) return ValueKind::Bool;
        else if constexpr (std::is_same_v<P, std::string>) return ValueKind::String;
        else if constexpr (std::is_enum_v<P>) return ValueKind::Enum;
        else return ValueKind::Ref;
    }
    template <class P>
    static void ConvertArg(const Arg& a, P& out) {
        if constexpr (std::is_same_v<P, std::string>) {
            if (auto* s = std::get_if<std::string>(&a)) out = *s;
        } else if constexpr (std::is_pointer_v<P>) {
            if (auto* o = std::get_if<Object*>(&a)) out = dynamic_cast<P>(*o);
        } else if constexpr (std::is_arithmetic_v<P> || std::is_enum_v<P>) {
            if (auto* i = std::get_if<int>(&a)) out = static_cast<P>(*i);
            else if (auto* f = std::get_if<float>(&a)) out = static_cast<P>(*f);
            else if (auto* b = std::get_if<bool>(&a)) out = static_cast<P>(*b);
        }
    }
    TypeInfo& info_;
};

template <class T>
Component* CreateComponentOf();

template <class T>
Type<T> TypeRegistry::Register(const std::string& name) {
    TypeInfo& info = Slot(std::type_index(typeid(T)), name);
    if constexpr (std::is_base_of_v<Object, T>)
        info.fromObject = [](Object* o) -> void* { return static_cast<T*>(o); };
    if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info.createComponent = &CreateComponentOf<T>;
    Type<T> t(info);
    if (info.fields.empty() && info.methods.empty()) {
        if constexpr (requires(Type<T>& tt) { T::Reflect(tt); }) T::Reflect(t);
    }
    return t;
}

template <class E>
void TypeRegistry::Enum(const std::string& name, std::vector<std::pair<std::string, E>> members) {
    EnumInfo e;
    e.name = name;
    for (auto& [n, v] : members) e.members.emplace_back(n, (long long)v);
    enums_[std::type_index(typeid(E))] = std::move(e);
}

// Registers the engine's own types (GameObject, Transform...). Safe to call more than once.
void RegisterCoreTypes(TypeRegistry& r);

}  // namespace engine
