/*
 * Detects trigger overlaps between colliders and works out how far a box can move among solid
 * obstacles. Each Step gathers the current contacts, compares them with those of the previous step
 * and reports the differences to the components on both sides. Contacts stay sorted by their pair
 * of serials, which the set differences and the search in Touching depend on. MoveBox ignores
 * contacts: it reads solids and movers directly and returns the allowed movement without applying
 * it. The lists hold raw pointers, so an entry must be unregistered before it dies.
 */
#include "platform/PhysicsWorld.h"

#include <algorithm>

#include "platform/CharacterMover.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/SolidBox.h"

namespace engine {

namespace {

// Contact tolerance of the mover: a box this close counts as touching, and an overlap this thin
// does not block movement (a floor under the feet does not stop a walk along it).
constexpr float kSlop = 1e-3f;

// Lets loops address x, y and z as 0, 1 and 2.
float& Axis(Vec3& v, int a) {
    return a == 0 ? v.x : (a == 1 ? v.y : v.z);
}
float Axis(const Vec3& v, int a) {
    return a == 0 ? v.x : (a == 1 ? v.y : v.z);
}

// Positive is the shared length, 0 means touching and negative is the gap: 0..2 against 1..5 gives
// 1, against 3..5 gives -1.
float OverlapOn(const Aabb& a, const Aabb& b, int axis) {
    return std::min(Axis(a.max, axis), Axis(b.max, axis)) - std::max(Axis(a.min, axis), Axis(b.min, axis));
}

// Adds up the squares of how far the point lies outside the box on each axis; a point inside gives
// 0. For a box from 0 to 2 on every axis, the point (3, 1, 4) gives 1 + 0 + 4 = 5.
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
        // Exact touching counts: radii 1 and 2 with centers 3 apart compare 9 <= 9. Staying
        // squared avoids the root.
        return d.x * d.x + d.y * d.y + d.z * d.z <= r * r;
    }
    if (a.kind == K::Sphere) return DistanceSquaredToBox(a.center, b) <= a.radius * a.radius;
    if (b.kind == K::Sphere) return DistanceSquaredToBox(b.center, a) <= b.radius * b.radius;
    return true;
}

// True for one object or an ancestor and its descendant. Siblings under a common parent do not
// count and can still trigger each other.
bool SameLine(const GameObject& a, const GameObject& b) {
    return &a == &b || a.IsDescendantOf(&b) || b.IsDescendantOf(&a);
}

}  // namespace

// Registered components may outlive the world, so their back pointers are cleared.
PhysicsWorld::~PhysicsWorld() {
    for (Collider* c : _colliders) c->_world = nullptr;
    for (SolidBox* s : _solids) s->_world = nullptr;
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::Register(Collider& c) {
    if (c._world == this) return;
    c._world = this;
    // The serial is never handed out twice and fixes the order of contacts; _index is just the
    // current slot and changes when others leave.
    c._serial = _nextSerial++;
    c._index = _colliders.size();
    _colliders.push_back(&c);
    if (auto* mover = dynamic_cast<CharacterMover*>(&c)) _movers.push_back(mover);
}

void PhysicsWorld::Unregister(Collider& c) {
    if (c._world != this) return;
    // Contacts hold raw pointers to the collider, so they go first. No exit call is made here;
    // OnObjectDestroyed collects the partners itself.
    std::erase_if(_contacts, [&](const Contact& k) { return k.a == &c || k.b == &c; });
    // Removal without shifting: the last entry takes the freed slot and its index. Removing A from
    // A, B, C leaves C, B. If c is the last entry, it is written onto itself and then popped.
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

void PhysicsWorld::FindContacts(std::vector<Contact>& out) {
    _proxies.clear();
    for (Collider* c : _colliders) {
        // A collider that is no longer live gets no proxy, so its contacts turn into exits at the
        // next step.
        if (!c->live()) continue;
        Proxy p;
        p.shape = c->worldShape();
        p.bounds = p.shape.kind == ColliderShape::Kind::Sphere
                       ? Aabb::Around(p.shape.center, {p.shape.radius, p.shape.radius, p.shape.radius})
                       : Aabb::Around(p.shape.center, p.shape.halfExtents);
        p.collider = c;
        _proxies.push_back(p);
    }
    // Sort and sweep on x: each proxy is only compared with those whose x range starts inside its own.
    std::sort(_proxies.begin(), _proxies.end(), [](const Proxy& a, const Proxy& b) {
        // The serial breaks ties, so equal left edges still sort the same way each time.
        if (a.bounds.min.x != b.bounds.min.x) return a.bounds.min.x < b.bounds.min.x;
        return a.collider->_serial < b.collider->_serial;
    });
    for (std::size_t i = 0; i < _proxies.size(); ++i) {
        const Proxy& p = _proxies[i];
        // Left edges ascend, so the first one beyond p's right edge ends the search: p from 0 to 2
        // meets candidates starting at 1 or 2, not at 3.
        for (std::size_t j = i + 1; j < _proxies.size() && _proxies[j].bounds.min.x <= p.bounds.max.x; ++j) {
            const Proxy& q = _proxies[j];
            if (!p.collider->isTrigger && !q.collider->isTrigger) continue;
            if (!p.bounds.Overlaps(q.bounds) || !ShapesMeet(p.shape, q.shape)) continue;
            if (SameLine(p.collider->gameObject(), q.collider->gameObject())) continue;
            Collider* a = p.collider;
            Collider* b = q.collider;
            // The lower serial goes first, giving a pair the same key whichever side the sweep met
            // first. Otherwise two colliders trading places on x would look like an exit and a new
            // enter.
            if (b->_serial < a->_serial) std::swap(a, b);
            out.push_back({a->_serial, b->_serial, a, b});
        }
    }
    // The sweep finds pairs in x order, but the set differences need contact order.
    std::sort(out.begin(), out.end());
}

// With A-B and B-C before and B-C and C-D now, A-B is left, C-D is entered and B-C stays silent.
void PhysicsWorld::Step() {
    std::vector<Contact> now;
    FindContacts(now);
    std::vector<Contact> left, entered;
    std::set_difference(_contacts.begin(), _contacts.end(), now.begin(), now.end(), std::back_inserter(left));
    std::set_difference(now.begin(), now.end(), _contacts.begin(), _contacts.end(),
                        std::back_inserter(entered));
    // Stored before the calls go out, so a handler that asks Touching already gets the new state.
    _contacts = std::move(now);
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
        // Checked again for every component, because a handler may deactivate or destroy the
        // object; the remaining components then hear nothing.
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
            // Solids never appear in contacts, so there is no partner to tell.
            Unregister(*s);
            continue;
        }
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (!c || c->_world != this) continue;
        // Must precede Unregister, which erases these very contacts.
        for (const Contact& k : _contacts)
            if (k.a == c || k.b == c) left.emplace_back(k.a == c ? k.b : k.a, c);
        Unregister(*c);
    }
    // Sent after the walk, so no handler runs while the object's components are being iterated.
    // Only the surviving side is told.
    for (auto& [survivor, removed] : left) Notify(*survivor, *removed, false);
}

// Answers from the last step, not from current positions. The search key puts the lower serial
// first, as FindContacts stores it.
bool PhysicsWorld::Touching(const Collider& a, const Collider& b) const {
    if (a._world != this || b._world != this) return false;
    const std::uint64_t lo = std::min(a._serial, b._serial), hi = std::max(a._serial, b._serial);
    return std::binary_search(_contacts.begin(), _contacts.end(), Contact{lo, hi, nullptr, nullptr});
}

// ---------------------------------------------------------------- the mover

PhysicsWorld::MoveResult PhysicsWorld::MoveBox(const Aabb& box, const Vec3& delta,
                                               const Collider* self) const {
    // Covers the box at its start, at its end and in between, so obstacles along the way are
    // gathered once. The kSlop margin also catches a floor it merely rests on.
    const Aabb reach = box.Merged(box.Moved(delta));
    const Aabb region{reach.min - Vec3{kSlop, kSlop, kSlop}, reach.max + Vec3{kSlop, kSlop, kSlop}};
    std::vector<Aabb> obstacles;
    for (const SolidBox* s : _solids) {
        if (!s->live()) continue;
        const Aabb b = s->worldBounds();
        if (b.Overlaps(region)) obstacles.push_back(b);
    }
    for (const CharacterMover* m : _movers) {
        // The mover's own collider is left out, or it would obstruct itself.
        if (static_cast<const Collider*>(m) == self || !m->live()) continue;
        const Aabb b = m->worldBounds();
        if (b.Overlaps(region)) obstacles.push_back(b);
    }

    MoveResult r;
    Aabb cur = box;
    // Axes are resolved one after another, each from where the previous one left the box. A
    // blocked axis does not cancel the others, so the box slides along a wall.
    for (int axis = 0; axis < 3; ++axis) {
        float d = Axis(delta, axis);
        if (d == 0.f) continue;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        // Each obstacle can only shorten d: with the front edge at 2 and d = 5, boxes starting at
        // 4 and 3 cut it to 2, then 1. Clamping at 0 keeps a slight overlap from pushing the box
        // backwards.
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
    // Tested at the final position and skipped while rising; a level move still counts. The feet
    // may be up to kSlop above or below a top face, with real overlap on x and z.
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
