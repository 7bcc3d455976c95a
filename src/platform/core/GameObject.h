/*
 * Ties one node of the object tree to its transform, its components and the liveness cell behind
 * references to it. The object owns its components but only points at its parent, children and
 * runtime. Transform setters write local values without notifying the runtime, while the name,
 * tag, active and parent setters report to it. The templates at the end search components by C++
 * type on the object, down its subtree or up its ancestors.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {

class Runtime;
struct TypeInfo;

// A scene object: name, tag, active flag, parent and ordered children, a transform and components.
class GameObject {
public:
    GameObject(Runtime& runtime, std::uint64_t id, std::string name);
    ~GameObject();
    // The slot holds this object's address, so a copy sharing it would leave references pointing
    // at the wrong object; deleting the copies also rules out moves.
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    Runtime& runtime() const { return *_runtime; }
    std::uint64_t id() const { return _id; }
    ObjectRef ref() const { return ObjectRef(_slot); }

    const std::string& name() const { return _name; }
    void SetName(const std::string& name);
    const std::string& tag() const { return _tag; }
    void SetTag(const std::string& tag);
    bool CompareTag(const std::string& tag) const { return _tag == tag; }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);

    bool destroyed() const { return _destroyed; }
    bool survivesSceneLoad() const { return _survives; }

    // Hierarchy.
    GameObject* parent() const { return _parent; }
    const std::vector<GameObject*>& children() const { return _children; }
    GameObject* Child(std::size_t index) const {
        return index < _children.size() ? _children[index] : nullptr;
    }
    GameObject* FindChild(const std::string& name) const;  // direct child by name
    void SetParent(GameObject* parent, bool keepWorld = true);
    bool IsDescendantOf(const GameObject* other) const;
    std::string Path() const;  // "Root/Child/Leaf"

    // Transform: local values are stored, world values derived.
    const Vec3& localPosition() const { return _localPosition; }
    void SetLocalPosition(const Vec3& p) { _localPosition = p; }
    const Quat& localRotation() const { return _localRotation; }
    void SetLocalRotation(const Quat& q) { _localRotation = q; }
    // Rebuilt from the quaternion, so the angles may differ from those set while describing the
    // same rotation.
    Vec3 localEulerAngles() const { return _localRotation.ToEuler(); }
    void SetLocalEulerAngles(const Vec3& e) { _localRotation = Quat::FromEuler(e); }
    const Vec3& localScale() const { return _localScale; }
    void SetLocalScale(const Vec3& s) { _localScale = s; }

    Vec3 position() const;
    void SetPosition(const Vec3& world);
    Quat rotation() const;
    void SetRotation(const Quat& world);
    Vec3 eulerAngles() const { return rotation().ToEuler(); }
    Vec3 lossyScale() const;
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    // Move or turn along the object's own axes.
    void Translate(const Vec3& delta);
    void Rotate(const Vec3& eulerDelta);

    // Components.
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }
    Component& AddComponent(const TypeInfo& type);
    template <class T>
    T& AddComponent();
    // Matches registered type names along the base chain, so it also finds a derived type; the
    // template version asks the C++ type instead.
    Component* GetComponent(const std::string& typeName) const;
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

private:
    friend class Runtime;
    // Creates a component on this object without running any hook.
    Component& AttachComponent(const TypeInfo& type);

    Runtime* _runtime;
    std::uint64_t _id;
    std::shared_ptr<ObjectSlot> _slot;
    std::string _name;
    std::string _tag = "Untagged";
    bool _activeSelf = true;
    // Lifecycle flags: written by the runtime's lifecycle steps only.
    bool _activeInHierarchy = true;
    bool _destroyed = false;
    bool _survives = false;
    bool _indexed = false;
    GameObject* _parent = nullptr;
    // Not owning; SetParent keeps the entries in step with each child's _parent and puts a new
    // child last.
    std::vector<GameObject*> _children;
    Vec3 _localPosition;
    Quat _localRotation;
    Vec3 _localScale{1.f, 1.f, 1.f};
    std::vector<std::unique_ptr<Component>> _components;
};

template <class T>
T* GameObject::GetComponent() const {
    // dynamic_cast also accepts types derived from T, so the first attached match may be a
    // subclass.
    for (const auto& c : _components)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    // An inactive object ends the search for its whole subtree, since nothing below it is visited.
    if (!includeInactive && !_activeInHierarchy) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    // Depth first: a match deep under the first child is returned before one directly on the
    // second child.
    for (GameObject* child : _children)
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !_activeInHierarchy) return out;
    for (const auto& c : _components)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    // Each child returns its subtree's matches as a block, so the result is in pre-order: this
    // object, first child, its descendants, second child.
    for (GameObject* child : _children) {
        auto sub = child->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    // Begins with this object itself and ignores active flags, unlike the downward searches.
    for (const GameObject* o = this; o; o = o->_parent)
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}

// A reference to a component that reads as empty once its object is removed; empty for null.
template <class T>
CompRef<T> RefTo(T* component) {
    // The component must already be attached, because its object supplies the liveness slot.
    return component ? CompRef<T>(component->gameObject().ref(), component) : CompRef<T>{};
}

// Defined here because the body needs the complete GameObject. AttachComponent sets _object after
// the constructor has run, so a component's constructor is too early to call this.
template <class T>
T* Component::GetComponent() const {
    return _object->GetComponent<T>();
}

}  // namespace engine
