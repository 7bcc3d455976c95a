#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Subsystem.h"
#include "platform/physics/Aabb.h"
#include "platform/physics/Collider.h"

namespace engine {

class CharacterMover;
class GameObject;
class Runtime;
class SolidBox;

// Trigger volumes, solid geometry and the character mover. Stepped once per frame, before Update:
// contacts are found with a sort-and-sweep broad phase on x (cost follows the overlapping pairs,
// not the square of the volumes), compared with the last step's, and the leave and enter
// notifications are then dispatched, leaves first. An object marked for removal takes no part in a
// step; one removed before a step could see it (removed during the frame) ends its contacts at
// the removal itself, while it can still be read, so the other side hears the leave then.
class PhysicsWorld : public Subsystem {
public:
    explicit PhysicsWorld(Runtime& runtime) : _runtime(runtime) {}
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void StepTriggers() override;
    void OnObjectDestroyed(GameObject& object) override;

    // Components register themselves; Unregister drops contacts without notifying anyone.
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Register(SolidBox& solid);
    void Unregister(SolidBox& solid);

    struct MoveResult {
        Vec3 moved;             // what was applied of the requested delta
        bool grounded = false;  // resting on something solid afterwards
    };
    // Moves box by delta against solid boxes and live movers other than self: x, then y, then z,
    // each stopped at the first obstacle; obstacles the box already overlaps do not hold it.
    MoveResult MoveBox(const Aabb& box, const Vec3& delta, const Collider* self) const;

    // Contacts found by the last step (or since ended by a removal).
    std::size_t contactCount() const { return _contacts.size(); }
    bool Touching(const Collider& a, const Collider& b) const;
    // Reads a collider's layer and detected layers again.
    void RefreshLayers(Collider& c);

private:
    struct Contact {
        std::uint64_t lo, hi;  // serials, lo < hi
        Collider* a;           // the collider with serial lo
        Collider* b;
        bool operator<(const Contact& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
        bool operator==(const Contact& o) const { return lo == o.lo && hi == o.hi; }
    };
    struct Proxy {
        Aabb bounds;
        ColliderShape shape;
        Collider* collider;
        const GameObject* root;  // top of its hierarchy: different roots are never one line
    };
    // The live proxies of one layer, sorted on min x.
    struct Group {
        std::uint64_t bit = 0;
        std::uint64_t detects = 0;  // union of its members' masks
        std::vector<Proxy> proxies;
    };

    void FindContacts(std::vector<Contact>& out);
    void SweepWithin(const Group& g, std::vector<Contact>& out) const;
    void SweepBetween(const Group& a, const Group& b, std::vector<Contact>& out) const;
    void TryPair(const Proxy& p, const Proxy& q, std::vector<Contact>& out) const;
    std::uint64_t LayerBit(const std::string& layer);
    void Notify(Collider& self, Collider& other, bool enter);

    Runtime& _runtime;
    std::uint64_t _nextSerial = 1;
    std::vector<Collider*> _colliders;
    std::vector<CharacterMover*> _movers;
    std::vector<SolidBox*> _solids;
    std::vector<Group> _groups;  // by layer index; reused each step
    std::vector<std::string> _layers;
    std::vector<Contact> _contacts;  // sorted
    std::vector<Contact> _next;      // reused each step
};

}  // namespace engine
