#include "platform/physics/internal/PhysicsWorld.h"

#include <algorithm>
#include <bit>

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/SolidBox.h"

namespace engine {

namespace {

// Contact tolerance of the mover: a box this close counts as touching, and an overlap this thin
// does not block movement (a floor under the feet does not stop a walk along it).
constexpr float kSlop = 1e-3f;

float& Axis(Vec3& v, int a) {
    return a == 0 ? v.x : (a == 1 ? v.y : v.z);
}
float Axis(const Vec3& v, int a) {
    return a == 0 ? v.x : (a == 1 ? v.y : v.z);
}

float OverlapOn(const Aabb& a, const Aabb& b, int axis) {
    return std::min(Axis(a.max, axis), Axis(b.max, axis)) - std::max(Axis(a.min, axis), Axis(b.min, axis));
}

float DistanceSquaredToBox(const Vec3& p, const ColliderShape& box) {
    float d2 = 0.f;
    for (int a = 0; a < 3; ++a) {
        const float lo = Axis(box.center, a) - Axis(box.halfExtents, a);
        const float hi = Axis(box.center, a) + Axis(box.halfExtents, a);
        const float v = Axis(p, a);
        const float out = v < lo ? lo - v : (v > hi ? v - hi : 0.f);
        d2 += out * out;
    }
    return d2;
}

// Bounds already overlap; spheres need the exact test.
bool ShapesMeet(const ColliderShape& a, const ColliderShape& b) {
    using K = ColliderShape::Kind;
    if (a.kind == K::Sphere && b.kind == K::Sphere) {
        const Vec3 d = a.center - b.center;
        const float r = a.radius + b.radius;
        return d.x * d.x + d.y * d.y + d.z * d.z <= r * r;
    }
    if (a.kind == K::Sphere) return DistanceSquaredToBox(a.center, b) <= a.radius * a.radius;
    if (b.kind == K::Sphere) return DistanceSquaredToBox(b.center, a) <= b.radius * b.radius;
    return true;
}

// Insertion sort for data that was sorted a step ago; falls back to a full sort when too much moved.
template <class T, class Less>
void SortNearlySorted(std::vector<T>& v, Less less) {
    std::size_t budget = 8 * v.size() + 64;
    for (std::size_t i = 1; i < v.size(); ++i) {
        T item = std::move(v[i]);
        std::size_t j = i;
        while (j > 0 && less(item, v[j - 1])) {
            v[j] = std::move(v[j - 1]);
            --j;
            if (--budget == 0) {
                v[j] = std::move(item);
                std::sort(v.begin(), v.end(), less);
                return;
            }
        }
        v[j] = std::move(item);
    }
}

bool SameLine(const GameObject& a, const GameObject& b) {
    return &a == &b || a.IsDescendantOf(&b) || b.IsDescendantOf(&a);
}

}  // namespace

PhysicsWorld::~PhysicsWorld() {
    for (Collider* c : _colliders) c->_world = nullptr;
    for (SolidBox* s : _solids) s->_world = nullptr;
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::Register(Collider& c) {
    if (c._world == this) return;
    c._world = this;
    c._serial = _nextSerial++;
    RefreshLayers(c);
    c._index = _colliders.size();
    _colliders.push_back(&c);
    if (auto* mover = dynamic_cast<CharacterMover*>(&c)) _movers.push_back(mover);
}

void PhysicsWorld::RefreshLayers(Collider& c) {
    c._layerBit = LayerBit(c.layer);
    c._detectMask = 0;
    for (const std::string& l : c.detects) c._detectMask |= LayerBit(l);
    if (c.detects.empty()) c._detectMask = ~std::uint64_t{0};
}

void PhysicsWorld::Unregister(Collider& c) {
    if (c._world != this) return;
    std::erase_if(_contacts, [&](const Contact& k) { return k.a == &c || k.b == &c; });
    Collider* last = _colliders.back();
    _colliders[c._index] = last;
    last->_index = c._index;
    _colliders.pop_back();
    std::erase_if(_movers, [&](const CharacterMover* m) { return static_cast<const Collider*>(m) == &c; });
    c._world = nullptr;
}

void PhysicsWorld::Register(SolidBox& s) {
    if (s._world == this) return;
    s._world = this;
    _solids.push_back(&s);
}

void PhysicsWorld::Unregister(SolidBox& s) {
    if (s._world != this) return;
    std::erase(_solids, &s);
    s._world = nullptr;
}

// ---------------------------------------------------------------- triggers

std::uint64_t PhysicsWorld::LayerBit(const std::string& layer) {
    auto it = std::find(_layers.begin(), _layers.end(), layer);
    std::size_t index = static_cast<std::size_t>(it - _layers.begin());
    if (it == _layers.end()) {
        // More layers than mask bits share the last one: they then meet more often, never less.
        if (_layers.size() < 64) _layers.push_back(layer);
        index = std::min<std::size_t>(index, 63);
    }
    return std::uint64_t{1} << index;
}

void PhysicsWorld::TryPair(const Proxy& p, const Proxy& q, std::vector<Contact>& out) const {
    if (!p.collider->isTrigger && !q.collider->isTrigger) return;
    if (!(p.collider->_detectMask & q.collider->_layerBit) &&
        !(q.collider->_detectMask & p.collider->_layerBit))
        return;
    if (!p.bounds.Overlaps(q.bounds) || !ShapesMeet(p.shape, q.shape)) return;
    if (p.root == q.root && SameLine(p.collider->gameObject(), q.collider->gameObject())) return;
    Collider* a = p.collider;
    Collider* b = q.collider;
    if (b->_serial < a->_serial) std::swap(a, b);
    out.push_back({a->_serial, b->_serial, a, b});
}

// Sort and sweep on x: each proxy is only compared with those whose x range starts inside its own.
void PhysicsWorld::SweepWithin(const Group& g, std::vector<Contact>& out) const {
    const auto& v = g.proxies;
    for (std::size_t i = 0; i < v.size(); ++i)
        for (std::size_t j = i + 1; j < v.size() && v[j].bounds.min.x <= v[i].bounds.max.x; ++j)
            TryPair(v[i], v[j], out);
}

// The same sweep over two layers' sorted lists: a pair is found from the member that starts first
// (ties from a's side only, so no pair is found twice).
void PhysicsWorld::SweepBetween(const Group& a, const Group& b, std::vector<Contact>& out) const {
    const auto byMin = [](const Proxy& p, float x) { return p.bounds.min.x < x; };
    for (const Proxy& p : a.proxies)
        for (auto it = std::lower_bound(b.proxies.begin(), b.proxies.end(), p.bounds.min.x, byMin);
             it != b.proxies.end() && it->bounds.min.x <= p.bounds.max.x; ++it)
            TryPair(p, *it, out);
    const auto byMinAfter = [](float x, const Proxy& p) { return x < p.bounds.min.x; };
    for (const Proxy& q : b.proxies)
        for (auto it = std::upper_bound(a.proxies.begin(), a.proxies.end(), q.bounds.min.x, byMinAfter);
             it != a.proxies.end() && it->bounds.min.x <= q.bounds.max.x; ++it)
            TryPair(*it, q, out);
}

void PhysicsWorld::FindContacts(std::vector<Contact>& out) {
    // Colliders are grouped by layer, and only groups that may meet are swept against each other,
    // so volumes that never listen to one another (a crowd of enemies) cost nothing together.
    for (Group& g : _groups) {
        g.proxies.clear();
        g.detects = 0;
    }
    for (Collider* c : _colliders) {
        if (!c->live()) continue;
        Proxy p;
        p.shape = c->worldShape();
        p.bounds = p.shape.kind == ColliderShape::Kind::Sphere
                       ? Aabb::Around(p.shape.center, {p.shape.radius, p.shape.radius, p.shape.radius})
                       : Aabb::Around(p.shape.center, p.shape.halfExtents);
        p.collider = c;
        p.root = &c->gameObject();
        while (p.root->parent()) p.root = p.root->parent();
        c->_lastMinX = p.bounds.min.x;
        const auto index = static_cast<std::size_t>(std::countr_zero(c->_layerBit));
        if (_groups.size() <= index) _groups.resize(index + 1);
        Group& g = _groups[index];
        g.bit = c->_layerBit;
        g.detects |= c->_detectMask;
        g.proxies.push_back(p);
    }
    for (Group& g : _groups)
        SortNearlySorted(g.proxies, [](const Proxy& a, const Proxy& b) {
            if (a.bounds.min.x != b.bounds.min.x) return a.bounds.min.x < b.bounds.min.x;
            return a.collider->_serial < b.collider->_serial;
        });
    // Keep the registry in last step's x order, so that the next step's groups come out nearly
    // sorted and the sort above stays linear while things move a little per frame.
    SortNearlySorted(_colliders, [](const Collider* a, const Collider* b) {
        if (a->_lastMinX != b->_lastMinX) return a->_lastMinX < b->_lastMinX;
        return a->_serial < b->_serial;
    });
    for (std::size_t k = 0; k < _colliders.size(); ++k) _colliders[k]->_index = k;
    for (std::size_t i = 0; i < _groups.size(); ++i) {
        const Group& a = _groups[i];
        if (a.proxies.empty()) continue;
        if (a.detects & a.bit) SweepWithin(a, out);
        for (std::size_t j = i + 1; j < _groups.size(); ++j) {
            const Group& b = _groups[j];
            if (!b.proxies.empty() && ((a.detects & b.bit) || (b.detects & a.bit))) SweepBetween(a, b, out);
        }
    }
    std::sort(out.begin(), out.end());
}

void PhysicsWorld::StepTriggers() {
    // The step's contacts go into a buffer kept between steps: a crowd makes thousands a frame.
    _next.clear();
    FindContacts(_next);
    std::vector<Contact> left, entered;
    std::set_difference(_contacts.begin(), _contacts.end(), _next.begin(), _next.end(),
                        std::back_inserter(left));
    std::set_difference(_next.begin(), _next.end(), _contacts.begin(), _contacts.end(),
                        std::back_inserter(entered));
    _contacts.swap(_next);
    // Gathered first, dispatched after: handlers may move, switch or spawn colliders freely, and
    // what they change is seen at the next step.
    for (const Contact& k : left) {
        Notify(*k.a, *k.b, false);
        Notify(*k.b, *k.a, false);
    }
    for (const Contact& k : entered) {
        Notify(*k.a, *k.b, true);
        Notify(*k.b, *k.a, true);
    }
}

void PhysicsWorld::Notify(Collider& self, Collider& other, bool enter) {
    GameObject& o = self.gameObject();
    // Index walk: a handler may add components to its own object.
    for (std::size_t i = 0; i < o.components().size(); ++i) {
        if (!o.activeInHierarchy() || o.destroyed()) return;
        Component* c = o.components()[i].get();
        if (!c->enabled) continue;
        _runtime.Guard([&] {
            if (enter)
                c->OnTriggerEnter(other);
            else
                c->OnTriggerExit(other);
        });
    }
}

void PhysicsWorld::OnObjectDestroyed(GameObject& object) {
    // The leaving collider can still be read now, not after the removal: the other side hears
    // the leave at once.
    std::vector<std::pair<Collider*, Collider*>> left;  // (survivor, removed)
    for (const auto& comp : object.components()) {
        if (auto* s = dynamic_cast<SolidBox*>(comp.get())) {
            Unregister(*s);
            continue;
        }
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (!c || c->_world != this) continue;
        for (const Contact& k : _contacts)
            if (k.a == c || k.b == c) left.emplace_back(k.a == c ? k.b : k.a, c);
        Unregister(*c);
    }
    for (auto& [survivor, removed] : left) Notify(*survivor, *removed, false);
}

bool PhysicsWorld::Touching(const Collider& a, const Collider& b) const {
    if (a._world != this || b._world != this) return false;
    const std::uint64_t lo = std::min(a._serial, b._serial), hi = std::max(a._serial, b._serial);
    return std::binary_search(_contacts.begin(), _contacts.end(), Contact{lo, hi, nullptr, nullptr});
}

// ---------------------------------------------------------------- the mover

PhysicsWorld::MoveResult PhysicsWorld::MoveBox(const Aabb& box, const Vec3& delta,
                                               const Collider* self) const {
    const Aabb reach = box.Merged(box.Moved(delta));
    const Aabb region{reach.min - Vec3{kSlop, kSlop, kSlop}, reach.max + Vec3{kSlop, kSlop, kSlop}};
    std::vector<Aabb> obstacles;
    for (const SolidBox* s : _solids) {
        if (!s->live()) continue;
        const Aabb b = s->worldBounds();
        if (b.Overlaps(region)) obstacles.push_back(b);
    }
    for (const CharacterMover* m : _movers) {
        if (static_cast<const Collider*>(m) == self || !m->live()) continue;
        const Aabb b = m->worldBounds();
        if (b.Overlaps(region)) obstacles.push_back(b);
    }

    MoveResult r;
    Aabb cur = box;
    for (int axis = 0; axis < 3; ++axis) {
        float d = Axis(delta, axis);
        if (d == 0.f) continue;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (const Aabb& b : obstacles) {
            if (OverlapOn(cur, b, u) <= kSlop || OverlapOn(cur, b, v) <= kSlop) continue;
            // Only what lies ahead stops the box; something it is already inside lets it out.
            if (d > 0.f && Axis(cur.max, axis) <= Axis(b.min, axis) + kSlop)
                d = std::min(d, std::max(0.f, Axis(b.min, axis) - Axis(cur.max, axis)));
            else if (d < 0.f && Axis(cur.min, axis) >= Axis(b.max, axis) - kSlop)
                d = std::max(d, std::min(0.f, Axis(b.max, axis) - Axis(cur.min, axis)));
        }
        Axis(r.moved, axis) = d;
        Axis(cur.min, axis) += d;
        Axis(cur.max, axis) += d;
    }
    if (delta.y <= 0.f)
        for (const Aabb& b : obstacles) {
            const float gap = cur.min.y - b.max.y;
            if (gap >= -kSlop && gap <= kSlop && OverlapOn(cur, b, 0) > kSlop &&
                OverlapOn(cur, b, 2) > kSlop) {
                r.grounded = true;
                break;
            }
        }
    return r;
}

}  // namespace engine
