/*
 * Builds, for each component type, a table through which code can read and write fields, call
 * operations and make routines by name, with Value as the common carrier. TypeRegistry::Register
 * creates the table, adds the enabled field and hands a TypeBuilder to the type's static Reflect,
 * which fills in the rest. FieldTraits converts between C++ members and Value, while ArgKind and
 * ArgOf do the same for arguments. The stored functions cast Component down to the concrete type
 * unchecked, so a table may only be used with components of its own type or a derived one.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/base/Math.h"
#include "platform/base/Routine.h"
#include "platform/core/Binding.h"
#include "platform/core/Ref.h"
#include "platform/core/Subsystem.h"
#include "platform/core/Value.h"

namespace engine {

class Component;
class Template;

enum class FieldKind {
    Int,
    Float,
    Bool,
    Text,
    Vector,
    Color,
    Key,
    Object,
    Component,
    Template,
    Sprite,
    Atlas,
    Clip,
    Binding
};
const char* FieldKindName(FieldKind kind);
// The value kind a field of this kind holds.
Value::Kind ValueKindOf(FieldKind kind);

enum class Access { Configurable, CodeOwned };

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Int;
    bool array = false;
    Access access = Access::Configurable;
    std::string refType;  // component type name of a component reference
    // A secret (a code, a token): dumps and failure messages hide it, the state hash leaves it out.
    bool secret = false;
    // Both functions take the component as an argument, so one entry serves every instance of the
    // type.
    std::function<Value(const Component&)> get;
    std::function<void(Component&, const Value&)> set;  // value of the matching kind
};

struct OpInfo {
    std::string name;
    Value::Kind arg = Value::Kind::None;  // None, Int, Float, Bool or Text
    std::function<void(Component&, const Value&)> call;
};

struct RoutineInfo {
    std::string name;
    Value::Kind arg = Value::Kind::None;
    std::function<Routine(Component&, const Value&)> make;
};

// The one reflection table of a component type.
struct TypeInfo {
    std::string name;
    // The lookups by name do not follow it, since Base() copies the inherited entries into this
    // table; IsA does.
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;  // base fields first
    std::vector<OpInfo> ops;
    std::vector<RoutineInfo> routines;
    // Whether the type has per-frame hooks of its own; the frame walks only those that do.
    bool hasUpdate = true;
    bool hasLateUpdate = true;

    const FieldInfo* FindField(const std::string& n) const;
    const OpInfo* FindOp(const std::string& n) const;
    const RoutineInfo* FindRoutine(const std::string& n) const;
    bool IsA(const std::string& typeName) const;
};

namespace detail {

// Left undefined, so a member type without a specialization fails to compile instead of being
// misread at run time.
template <class M>
struct FieldTraits;

// READ is an expression over the parameter v of Set, such as v.i, so that parameter's name is part
// of how the macro is used.
#define ENGINE_SCALAR_TRAIT(TYPE, KIND, MAKE, READ)                \
    template <>                                                    \
    struct FieldTraits<TYPE> {                                     \
        static constexpr FieldKind kind = FieldKind::KIND;         \
        static constexpr bool array = false;                       \
        static Value Get(const TYPE& m) { return Value::MAKE(m); } \
        static void Set(TYPE& m, const Value& v) { m = READ; }     \
        static std::string RefType() { return {}; }                \
    };
ENGINE_SCALAR_TRAIT(int, Int, Int, v.i)
ENGINE_SCALAR_TRAIT(float, Float, Float, v.f)
ENGINE_SCALAR_TRAIT(bool, Bool, Bool, v.b)
ENGINE_SCALAR_TRAIT(std::string, Text, Text, v.s)
ENGINE_SCALAR_TRAIT(Vec3, Vector, Vector, v.v)
ENGINE_SCALAR_TRAIT(Color, Color, Col, v.c)
ENGINE_SCALAR_TRAIT(ObjectRef, Object, Obj, v.object)
#undef ENGINE_SCALAR_TRAIT

template <>
struct FieldTraits<const Template*> {
    static constexpr FieldKind kind = FieldKind::Template;
    static constexpr bool array = false;
    static Value Get(const Template* m) { return Value::Tmpl(m); }
    static void Set(const Template*& m, const Value& v) { m = v.tmpl; }
    static std::string RefType() { return {}; }
};

template <>
struct FieldTraits<Binding> {
    static constexpr FieldKind kind = FieldKind::Binding;
    static constexpr bool array = false;
    static Value Get(const Binding& m) { return Value::Bind(m); }
    // A Value without a binding resets the member to a default Binding.
    static void Set(Binding& m, const Value& v) { m = v.binding ? *v.binding : Binding{}; }
    static std::string RefType() { return {}; }
};

template <class U>
struct FieldTraits<CompRef<U>> {
    static constexpr FieldKind kind = FieldKind::Component;
    static constexpr bool array = false;
    static Value Get(const CompRef<U>& m) { return Value::Comp(m.owner(), m.get()); }
    static void Set(CompRef<U>& m, const Value& v) {
        // A component of another type casts to null, so the reference reads as empty even though
        // its owner is set. dynamic_cast inspects the object, so v.component must still be alive.
        m = CompRef<U>(v.object, v.component ? dynamic_cast<U*>(v.component) : nullptr);
    }
    static std::string RefType() { return U::TypeName; }
};

template <class E>
struct FieldTraits<std::vector<E>> {
    using Elem = FieldTraits<E>;
    // The kind is the element's: a vector of ints is Int with array set to true.
    static constexpr FieldKind kind = Elem::kind;
    static constexpr bool array = true;
    static Value Get(const std::vector<E>& m) {
        std::vector<Value> items;
        items.reserve(m.size());
        for (const auto& e : m) items.push_back(Elem::Get(e));
        return Value::Array(std::move(items));
    }
    static void Set(std::vector<E>& m, const Value& v) {
        // Replaces the old contents; a Value with no items leaves the vector empty.
        m.clear();
        m.reserve(v.items.size());
        for (const auto& item : v.items) {
            E e{};
            Elem::Set(e, item);
            m.push_back(std::move(e));
        }
    }
    static std::string RefType() { return Elem::RefType(); }
};

template <class A>
constexpr Value::Kind ArgKind() {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, int>)
        return Value::Kind::Int;
    else if constexpr (std::is_same_v<D, float>)
        return Value::Kind::Float;
    else if constexpr (std::is_same_v<D, bool>)
        return Value::Kind::Bool;
    else {
        static_assert(std::is_same_v<D, std::string>, "bindable arguments are int, float, bool or text");
        return Value::Kind::Text;
    }
}

// decltype(auto) returns the numbers by value, while the parentheses around v.s make it a const
// reference. That saves a copy, but the reference is valid only as long as v.
template <class A>
decltype(auto) ArgOf(const Value& v) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, int>)
        return v.i;
    else if constexpr (std::is_same_v<D, float>)
        return v.f;
    else if constexpr (std::is_same_v<D, bool>)
        return v.b;
    else
        return (v.s);
}

}  // namespace detail

class TypeRegistry;

template <class T>
class TypeBuilder {
public:
    TypeBuilder(TypeInfo& info, const TypeRegistry& registry) : _info(info), _registry(registry) {}

    // Takes over the base type's table (it must be registered first).
    template <class B>
    TypeBuilder& Base();

    template <class M>
    TypeBuilder& Field(const char* name, M T::*member, Access access = Access::Configurable) {
        return Field(name, member, detail::FieldTraits<M>::kind, access);
    }
    // A text field with a narrower meaning (key, sprite, atlas, clip).
    template <class M>
    TypeBuilder& Field(const char* name, M T::*member, FieldKind kind, Access access = Access::Configurable) {
        using Tr = detail::FieldTraits<M>;
        FieldInfo f;
        f.name = name;
        // The caller's kind replaces the trait's. It must map to the same value kind in
        // ValueKindOf, as Sprite does for a std::string, because get and set still convert by the
        // trait.
        f.kind = kind;
        f.array = Tr::array;
        f.access = access;
        f.refType = Tr::RefType();
        f.get = [member](const Component& c) { return Tr::Get(static_cast<const T&>(c).*member); };
        f.set = [member](Component& c, const Value& v) { Tr::Set(static_cast<T&>(c).*member, v); };
        _info.fields.push_back(std::move(f));
        return *this;
    }

    // Marks the field added last as a secret.
    TypeBuilder& Secret() {
        // Must directly follow the Field call it applies to, because it changes whatever entry is
        // last. Register has already added enabled, so the list is not empty inside Reflect.
        _info.fields.back().secret = true;
        return *this;
    }

    template <class R>
    TypeBuilder& Op(const char* name, R (T::*fn)()) {
        // The operation's return value is dropped, whatever R is.
        _info.ops.push_back(
            {name, Value::Kind::None, [fn](Component& c, const Value&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class R, class A>
    TypeBuilder& Op(const char* name, R (T::*fn)(A)) {
        // Kind and reader both come from A, so the recorded arg tells the caller which member of
        // Value has to be filled in.
        _info.ops.push_back({name, detail::ArgKind<A>(), [fn](Component& c, const Value& v) {
                                 (static_cast<T&>(c).*fn)(detail::ArgOf<A>(v));
                             }});
        return *this;
    }

    TypeBuilder& NamedRoutine(const char* name, Routine (T::*fn)()) {
        _info.routines.push_back({name, Value::Kind::None,
                                  [fn](Component& c, const Value&) { return (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class A>
    TypeBuilder& NamedRoutine(const char* name, Routine (T::*fn)(A)) {
        _info.routines.push_back({name, detail::ArgKind<A>(), [fn](Component& c, const Value& v) {
                                      return (static_cast<T&>(c).*fn)(detail::ArgOf<A>(v));
                                  }});
        return *this;
    }

private:
    TypeInfo& _info;
    const TypeRegistry& _registry;
};

// Every component type the runtime can create, by type name. Filled once at start-up, then read only.
class TypeRegistry {
public:
    template <class T>
    const TypeInfo& Register() {
        auto info = std::make_unique<TypeInfo>();
        info->name = T::TypeName;
        // T must be default-constructible; AttachComponent sets its object and type only after
        // this returns.
        info->create = [] { return std::make_unique<T>(); };
        // &T::Update names Component's own member exactly when no class on the way overrides it.
        info->hasUpdate = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
        info->hasLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
        TypeBuilder<T> builder(*info, *this);
        // Every component has an enabled flag; Update and LateUpdate skip a disabled one.
        builder.Field("enabled", static_cast<bool T::*>(&T::enabled));
        // Runs after enabled was added, so Base() finds that name present and skips the base's
        // copy.
        T::Reflect(builder);
        // Taken before the move below leaves info null. The TypeInfo itself stays put on the heap,
        // so this reference and the base pointers of derived types remain valid as the map grows.
        const TypeInfo& ref = *info;
        // Registering a name again destroys the earlier table, and with it the target of pointers
        // already handed out.
        _types[info->name] = std::move(info);
        return ref;
    }

    const TypeInfo* Find(const std::string& name) const {
        auto it = _types.find(name);
        return it == _types.end() ? nullptr : it->second.get();
    }
    const std::map<std::string, std::unique_ptr<TypeInfo>>& All() const { return _types; }

    // Engine subsystems that the registered types need; every runtime on this registry makes them.
    void AddSubsystem(SubsystemFactory factory) { _subsystems.push_back(factory); }
    const std::vector<SubsystemFactory>& subsystems() const { return _subsystems; }

private:
    std::map<std::string, std::unique_ptr<TypeInfo>> _types;
    std::vector<SubsystemFactory> _subsystems;
};

// Defined after TypeRegistry because calling Find needs that class complete.
template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::Base() {
    static_assert(std::is_base_of_v<B, T>);
    // Null if B is not registered yet: then nothing is inherited and IsA does not recognise B.
    const TypeInfo* base = _registry.Find(B::TypeName);
    _info.base = base;
    if (base) {
        for (const FieldInfo& f : base->fields)
            if (!_info.FindField(f.name)) _info.fields.push_back(f);
        // Call Base() before adding own operations: the base's entries are appended, and the
        // backward search in FindOp prefers the last. A base Reset followed by an own Reset
        // resolves to the own one; the other way round, the base one would win.
        _info.ops.insert(_info.ops.end(), base->ops.begin(), base->ops.end());
        _info.routines.insert(_info.routines.end(), base->routines.begin(), base->routines.end());
    }
    return *this;
}

}  // namespace engine
