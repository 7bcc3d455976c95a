/*
 * Keeps the object tree's links, derives world transforms from local ones and attaches components.
 * Local position, rotation and scale are what is stored; a world read walks up the parent chain,
 * and a world write converts back through the parent. Changes of name, tag, active flag and parent
 * store the new state first and then call the runtime.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/Runtime.h"

namespace engine {

GameObject::GameObject(Runtime& runtime, std::uint64_t id, std::string name)
    : _runtime(&runtime), _id(id), _slot(std::make_shared<ObjectSlot>()), _name(std::move(name)) {
    _slot->object = this;
}

GameObject::~GameObject() {
    // The body runs before the members are destroyed, so references already read as empty while
    // the components are torn down.
    _slot->object = nullptr;
}

void GameObject::SetName(const std::string& name) {
    if (name == _name) return;
    const std::string old = _name;
    _name = name;
    _runtime->OnObjectRenamed(*this, old);
}

void GameObject::SetTag(const std::string& tag) {
    if (tag == _tag) return;
    const std::string old = _tag;
    _tag = tag;
    _runtime->OnObjectRetagged(*this, old);
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    _runtime->RefreshActive(*this, _parent ? _parent->_activeInHierarchy : true);
}

GameObject* GameObject::FindChild(const std::string& name) const {
    for (GameObject* c : _children)
        if (c->_name == name) return c;
    return nullptr;
}

bool GameObject::IsDescendantOf(const GameObject* other) const {
    // Starts at the parent, so an object is not its own descendant, and a null argument gives
    // false.
    for (const GameObject* o = _parent; o; o = o->_parent)
        if (o == other) return true;
    return false;
}

std::string GameObject::Path() const {
    return _parent ? _parent->Path() + "/" + _name : _name;
}

void GameObject::SetParent(GameObject* parent, bool keepWorld) {
    // Moving under itself or one of its descendants would close a loop and make the upward walks
    // endless, so such calls change nothing.
    if (parent == _parent || parent == this || (parent && parent->IsDescendantOf(this))) return;
    // Read before relinking, since world values depend on the old parent chain.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    if (_parent) {
        auto& siblings = _parent->_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    _parent = parent;
    if (parent) parent->_children.push_back(this);
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // World scale 6 under a parent of scale 2 is stored as 3; where the parent's scale is 0
        // the world value is stored undivided.
        const Vec3 ps = parent ? parent->lossyScale() : Vec3{1.f, 1.f, 1.f};
        auto div = [](float a, float b) { return b == 0.f ? a : a / b; };
        _localScale = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    _runtime->RefreshActive(*this, _parent ? _parent->_activeInHierarchy : true);
}

Vec3 GameObject::TransformPoint(const Vec3& local) const {
    // Most objects are not rotated: skip the quaternion then (it dominates deep hierarchies).
    const Vec3 scaled = _localScale.Scaled(local);
    const Vec3 p = _localPosition + (_localRotation.IsIdentity() ? scaled : _localRotation.Rotate(scaled));
    return _parent ? _parent->TransformPoint(p) : p;
}

Vec3 GameObject::InverseTransformPoint(const Vec3& world) const {
    // Undoes the outermost ancestor first, then this object's move, rotation and scale, the
    // reverse of TransformPoint: with position 10 and scale 2, 16 becomes (16 - 10) / 2 = 3.
    const Vec3 q = _parent ? _parent->InverseTransformPoint(world) : world;
    const Vec3 r = _localRotation.IsIdentity() ? q - _localPosition
                                               : _localRotation.Inverse().Rotate(q - _localPosition);
    // A zero scale flattens the axis, so no local value can be recovered and 0 is used.
    auto div = [](float a, float b) { return b == 0.f ? 0.f : a / b; };
    return {div(r.x, _localScale.x), div(r.y, _localScale.y), div(r.z, _localScale.z)};
}

Vec3 GameObject::position() const {
    return _parent ? _parent->TransformPoint(_localPosition) : _localPosition;
}

void GameObject::SetPosition(const Vec3& world) {
    _localPosition = _parent ? _parent->InverseTransformPoint(world) : world;
}

Quat GameObject::rotation() const {
    return _parent ? _parent->rotation() * _localRotation : _localRotation;
}

void GameObject::SetRotation(const Quat& world) {
    _localRotation = _parent ? _parent->rotation().Inverse() * world : world;
}

Vec3 GameObject::lossyScale() const {
    return _parent ? _parent->lossyScale().Scaled(_localScale) : _localScale;
}

void GameObject::Translate(const Vec3& delta) {
    SetPosition(position() + rotation().Rotate(delta));
}

void GameObject::Rotate(const Vec3& eulerDelta) {
    _localRotation = _localRotation * Quat::FromEuler(eulerDelta);
}

Component& GameObject::AttachComponent(const TypeInfo& type) {
    std::unique_ptr<Component> c = type.create();
    c->_object = this;
    c->_type = &type;
    Component& ref = *c;
    // The component lives on the heap, so ref stays valid when the vector grows.
    _components.push_back(std::move(c));
    return ref;
}

Component& GameObject::AddComponent(const TypeInfo& type) {
    Component& c = AttachComponent(type);
    _runtime->OnComponentAdded(c);
    return c;
}

Component* GameObject::GetComponent(const std::string& typeName) const {
    for (const auto& c : _components)
        if (c->type().IsA(typeName)) return c.get();
    return nullptr;
}

}  // namespace engine
