#pragma once

#include <memory>

namespace engine {

class GameObject;
class Component;

// Liveness cell shared by an object and every reference to it: cleared when the object is
// removed, so a reference that outlives its target reads as empty instead of dangling.
struct ObjectSlot {
    GameObject* object = nullptr;
};

class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(std::shared_ptr<ObjectSlot> slot) : _slot(std::move(slot)) {}

    GameObject* get() const { return _slot ? _slot->object : nullptr; }
    GameObject* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjectRef& o) const { return get() == o.get(); }

private:
    std::shared_ptr<ObjectSlot> _slot;
};

// A component of a live object; empty once the object is gone.
template <class T>
class CompRef {
public:
    CompRef() = default;
    CompRef(ObjectRef owner, T* component) : _owner(std::move(owner)), _component(component) {}

    T* get() const { return _owner ? _component : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    const ObjectRef& owner() const { return _owner; }

private:
    ObjectRef _owner;
    T* _component = nullptr;
};

}  // namespace engine
