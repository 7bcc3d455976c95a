#include "platform/core/Runtime.h"

#include <algorithm>

#include "platform/animation/AnimationSystem.h"
#include "platform/core/Content.h"
#include "platform/core/ValueParse.h"
#include "platform/net/HttpClient.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/store/MemorySaveStore.h"
#include "platform/store/SaveStore.h"

namespace engine {

namespace {

// The default network: none. Every request fails as an unreachable host would.
class OfflineHttpClient : public HttpClient {
public:
    long GetStatus(const std::string&, int) override { return 0; }
    HttpReply PostForm(const std::string&, const std::vector<std::pair<std::string, std::string>>&) override {
        return {false, 0, {}, "offline"};
    }
    HttpReply Download(const std::string&, size_t, int) override { return {false, 0, {}, "offline"}; }
};

// Frames in which a routine wakes are found by comparing accumulated game time; the epsilon
// absorbs the rounding of summed float frame times (60 × 1/60 s is a hair under 1 s).
constexpr double kWakeEpsilon = 1e-6;

constexpr std::size_t kPrefetch = 8;

}  // namespace

Runtime::Runtime(std::shared_ptr<const Content> content, Services services, std::uint64_t seed)
    : _content(std::move(content)),
      _store(std::move(services.store)),
      _http(std::move(services.http)),
      _audio(std::move(services.audio)),
      _random(seed),
      _physics(std::make_unique<PhysicsWorld>(*this)),
      _animation(std::make_unique<AnimationSystem>(*this)) {
    if (!_store) _store = std::make_unique<MemorySaveStore>();
    if (!_http) _http = std::make_unique<OfflineHttpClient>();
    if (!_audio) _audio = std::make_unique<RecordingAudioOutput>();
}

Runtime::~Runtime() {
    // Routine frames refer to their components: end them first, then the objects.
    for (auto& r : _routines)
        if (r.handle) r.handle.destroy();
    _routines.clear();
    for (auto& o : _objects) {
        if (o->_destroyed) continue;
        for (auto& c : o->_components) Guard([&] { c->OnDestroy(); });
    }
    _updaters.clear();
    _lateUpdaters.clear();
    _objects.clear();
}

const TypeRegistry& Runtime::types() const {
    return _content->types();
}

void Runtime::ReplaceStore(std::unique_ptr<SaveStore> store) {
    _store = std::move(store);
}
void Runtime::ReplaceHttp(std::unique_ptr<HttpClient> http) {
    _http = std::move(http);
}

std::string Runtime::Setting(const std::string& key, const std::string& fallback) const {
    auto it = _settings.find(key);
    return it == _settings.end() ? fallback : it->second;
}

// ---------------------------------------------------------------- scenes

bool Runtime::HasScene(const std::string& name) const {
    return _content->FindScene(name) != nullptr;
}

void Runtime::LoadScene(const std::string& name) {
    _pendingScene = name;
}

void Runtime::DontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->parent()) root = root->parent();
    root->_survives = true;
}

void Runtime::FlushSceneLoad() {
    if (_pendingScene.empty()) return;
    const std::string name = std::exchange(_pendingScene, {});
    const Template* scene = _content->FindScene(name);
    if (!scene) {
        _log.Write("Scene not found: " + name);
        return;
    }
    ReplaceScene(name, scene);
}

void Runtime::LoadEmptyScene(const std::string& name) {
    _pendingScene.clear();
    ReplaceScene(name, nullptr);
}

void Runtime::ReplaceScene(const std::string& name, const Template* scene) {
    for (const auto& o : _objects)
        if (!o->_parent && !o->_survives && !o->_destroyed) Destroy(o.get());
    FlushRemovals();
    // Checkpointing here keeps the save store's log short without stalling a frame of play.
    _store->Checkpoint();
    _sceneName = name;
    if (scene) Instantiate(*scene, nullptr);
}

// ---------------------------------------------------------------- objects

GameObject& Runtime::CreateObject(const std::string& name, GameObject* parent) {
    _objects.push_back(std::make_unique<GameObject>(*this, _nextId++, name));
    GameObject& o = *_objects.back();
    o._indexed = true;
    IndexAdd(_byName, o._name, &o);
    IndexAdd(_byTag, o._tag, &o);
    if (parent) o.SetParent(parent, false);
    return o;
}

GameObject* Runtime::Instantiate(const Template& tmpl, const Vec3& position, const Vec3& euler,
                                 GameObject* parent) {
    GameObject* root = Instantiate(tmpl, parent);
    if (root) {
        root->SetPosition(position);
        root->SetRotation(Quat::FromEuler(euler));
    }
    return root;
}

GameObject* Runtime::Instantiate(const Template& tmpl, GameObject* parent) {
    if (tmpl.nodes.empty()) return nullptr;
    std::vector<GameObject*> created(tmpl.nodes.size(), nullptr);
    std::vector<GameObject*> roots;
    std::vector<std::vector<Component*>> comps(tmpl.nodes.size());

    // Objects and components first, without hooks: fields may refer to any node of the copy.
    for (std::size_t i = 0; i < tmpl.nodes.size(); ++i) {
        const Template::Node& node = tmpl.nodes[i];
        _objects.push_back(std::make_unique<GameObject>(*this, _nextId++, node.name));
        GameObject& o = *_objects.back();
        created[i] = &o;
        o._tag = node.tag;
        o._activeSelf = node.active;
        o._survives = node.survives && node.parent < 0;
        o._indexed = true;
        IndexAdd(_byName, o._name, &o);
        IndexAdd(_byTag, o._tag, &o);
        GameObject* p = node.parent >= 0 ? created[static_cast<std::size_t>(node.parent)] : parent;
        if (p) {
            o._parent = p;
            p->_children.push_back(&o);
        }
        if (node.parent < 0) roots.push_back(&o);
        o._localPosition = node.position;
        o._localRotation = Quat::FromEuler(node.euler);
        o._localScale = node.scale;
        for (const auto& cd : node.components) {
            std::unique_ptr<Component> c = cd.type->create();
            c->_object = &o;
            c->_type = cd.type;
            comps[i].push_back(c.get());
            Track(*c);
            o._components.push_back(std::move(c));
        }
    }

    std::function<Value(const Value&, const FieldInfo&)> resolve = [&](const Value& v,
                                                                       const FieldInfo& f) -> Value {
        switch (v.kind) {
            case Value::Kind::NodeRef: {
                GameObject* target = created[static_cast<std::size_t>(v.i)];
                if (f.kind == FieldKind::Component)
                    return Value::Comp(target->ref(), target->GetComponent(f.refType));
                // A binding's target, or an object reference.
                return Value::Obj(target->ref());
            }
            case Value::Kind::Binding:
            case Value::Kind::Array: {
                Value r = v;
                for (auto& item : r.items) item = resolve(item, f);
                return r;
            }
            default:
                return v;
        }
    };
    for (std::size_t i = 0; i < tmpl.nodes.size(); ++i) {
        const auto& descs = tmpl.nodes[i].components;
        for (std::size_t k = 0; k < descs.size(); ++k)
            for (const auto& [field, value] : descs[k].fields)
                field->set(*comps[i][k], resolve(value, *field));
    }

    for (GameObject* r : roots) {
        const bool parentActive = r->_parent ? r->_parent->_activeInHierarchy : true;
        // Compute the hierarchy flags silently, then wake the active part of the copy.
        std::function<void(GameObject&, bool)> settle = [&](GameObject& o, bool pa) {
            o._activeInHierarchy = pa && o._activeSelf;
            for (auto& c : o._components) c->_live = o._activeInHierarchy;
            for (GameObject* c : o._children) settle(*c, o._activeInHierarchy);
        };
        settle(*r, parentActive);
    }
    for (GameObject* r : roots) AwakeTree(*r);
    return roots.empty() ? nullptr : roots.front();
}

void Runtime::AwakeTree(GameObject& root) {
    if (!root._activeInHierarchy) return;
    for (auto& c : root._components) {
        if (!c->_awoken) {
            c->_awoken = true;
            Guard([&] { c->Awake(); });
        }
        Guard([&] { c->OnEnable(); });
        QueueStart(*c);
    }
    // Awake may restructure the children; walk a copy.
    const std::vector<GameObject*> children = root._children;
    for (GameObject* child : children) AwakeTree(*child);
}

void Runtime::Track(Component& c) {
    if (c._type->hasUpdate) _updaters.push_back(&c);
    if (c._type->hasLateUpdate) _lateUpdaters.push_back(&c);
}

void Runtime::QueueStart(Component& c) {
    if (c._started || c._startQueued) return;
    c._startQueued = true;
    _pendingStart.push_back(&c);
}

void Runtime::OnComponentAdded(Component& c) {
    Track(c);
    c._live = c._object->_activeInHierarchy && !c._object->_destroyed;
    if (c._object->_activeInHierarchy) {
        c._awoken = true;
        Guard([&] { c.Awake(); });
        Guard([&] { c.OnEnable(); });
        QueueStart(c);
    }
}

void Runtime::OnActivated(GameObject& o) {
    for (auto& c : o._components) c->_live = !o._destroyed;
    for (auto& c : o._components) {
        if (!c->_awoken) {
            c->_awoken = true;
            Guard([&] { c->Awake(); });
        }
        Guard([&] { c->OnEnable(); });
        QueueStart(*c);
    }
}

void Runtime::OnDeactivated(GameObject& o) {
    for (auto& c : o._components) c->_live = false;
    for (auto& c : o._components)
        if (c->_awoken) Guard([&] { c->OnDisable(); });
}

void Runtime::Destroy(GameObject* object) {
    if (!object || object->_destroyed) return;
    std::function<void(GameObject&)> mark = [&](GameObject& o) {
        o._destroyed = true;
        for (auto& c : o._components) c->_live = false;
        for (GameObject* c : o._children) mark(*c);
    };
    mark(*object);
    _pendingDestroy.push_back(object);
}

void Runtime::FlushRemovals() {
    if (_pendingDestroy.empty()) return;
    while (!_pendingDestroy.empty()) {
        const std::vector<GameObject*> batch = std::exchange(_pendingDestroy, {});
        for (GameObject* o : batch) DestroyNow(o);
    }
    // Routines of removed components end with them.
    for (auto& r : _routines)
        if (r.owner->_object->_destroyed && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
    std::erase_if(_routines, [](const RoutineEntry& r) { return !r.handle; });
    std::erase_if(_updaters, [](Component* c) { return c->_object->_destroyed; });
    std::erase_if(_lateUpdaters, [](Component* c) { return c->_object->_destroyed; });
    std::erase_if(_pendingStart, [](Component* c) { return c->_object->_destroyed; });
    std::erase_if(_objects,
                  [](const std::unique_ptr<GameObject>& o) { return o->_destroyed && !o->_indexed; });
}

void Runtime::DestroyNow(GameObject* object) {
    if (!object->_indexed) return;  // already gone with its parent
    std::function<void(GameObject&)> tearDown = [&](GameObject& o) {
        for (auto& c : o._components) Guard([&] { c->OnDestroy(); });
        _physics->OnObjectDestroyed(o);
        IndexRemove(_byName, o._name, &o);
        IndexRemove(_byTag, o._tag, &o);
        o._indexed = false;
        o._slot->object = nullptr;
        for (GameObject* c : o._children) tearDown(*c);
    };
    tearDown(*object);
    if (object->_parent && !object->_parent->_destroyed) {
        auto& siblings = object->_parent->_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), object), siblings.end());
    }
}

std::vector<GameObject*> Runtime::Roots() const {
    std::vector<GameObject*> out;
    for (const auto& o : _objects)
        if (!o->_parent && o->_indexed) out.push_back(o.get());
    return out;
}

// ---------------------------------------------------------------- lookups

void Runtime::IndexAdd(std::unordered_map<std::string, std::vector<GameObject*>>& index,
                       const std::string& key, GameObject* o) {
    index[key].push_back(o);
}

void Runtime::IndexRemove(std::unordered_map<std::string, std::vector<GameObject*>>& index,
                          const std::string& key, GameObject* o) {
    auto it = index.find(key);
    if (it == index.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), o), v.end());
    if (v.empty()) index.erase(it);
}

void Runtime::OnObjectRenamed(GameObject& o, const std::string& oldName) {
    if (!o._indexed) return;
    IndexRemove(_byName, oldName, &o);
    IndexAdd(_byName, o._name, &o);
}

void Runtime::OnObjectRetagged(GameObject& o, const std::string& oldTag) {
    if (!o._indexed) return;
    IndexRemove(_byTag, oldTag, &o);
    IndexAdd(_byTag, o._tag, &o);
}

GameObject* Runtime::Find(const std::string& name) const {
    auto it = _byName.find(name);
    if (it == _byName.end()) return nullptr;
    for (GameObject* o : it->second)
        if (o->_activeInHierarchy) return o;
    return nullptr;
}

GameObject* Runtime::FindAny(const std::string& name) const {
    if (GameObject* o = Find(name)) return o;
    auto it = _byName.find(name);
    return it == _byName.end() || it->second.empty() ? nullptr : it->second.front();
}

std::vector<GameObject*> Runtime::FindAllNamed(const std::string& name) const {
    auto it = _byName.find(name);
    return it == _byName.end() ? std::vector<GameObject*>{} : it->second;
}

GameObject* Runtime::FindWithTag(const std::string& tag) const {
    auto it = _byTag.find(tag);
    if (it == _byTag.end()) return nullptr;
    for (GameObject* o : it->second)
        if (o->_activeInHierarchy) return o;
    return nullptr;
}

std::vector<GameObject*> Runtime::FindAllWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    auto it = _byTag.find(tag);
    if (it == _byTag.end()) return out;
    for (GameObject* o : it->second)
        if (o->_activeInHierarchy) out.push_back(o);
    return out;
}

// ---------------------------------------------------------------- the frame

void Runtime::RunPendingStarts() {
    while (!_pendingStart.empty()) {
        const std::vector<Component*> batch = std::exchange(_pendingStart, {});
        for (Component* c : batch) {
            c->_startQueued = false;
            if (c->_started || c->_object->_destroyed || !c->_object->_activeInHierarchy) continue;
            c->_started = true;
            Guard([&] { c->Start(); });
        }
    }
}

// The frame order that gameplay relies on:
//   1. start hooks of components added since the last frame
//   2. trigger enter and leave notifications
//   3. Update
//   4. waiting routines that are due
//   5. animation: state machines advance and raise their events
//   6. LateUpdate
//   7. deferred removals
//   8. a pending scene load
void Runtime::Step(float realDelta) {
    _time.frameCount += 1;
    _time.unscaledDeltaTime = realDelta;
    _time.deltaTime = realDelta * _time.timeScale;
    _time.unscaledTime += realDelta;
    _time.time += _time.deltaTime;

    RunPendingStarts();
    _physics->Step();
    // Index loops: components added during the walk are appended and wait for their Start.
    for (std::size_t i = 0; i < _updaters.size(); ++i) {
        // Components are scattered on the heap; fetching a few ahead hides the misses.
        if (i + kPrefetch < _updaters.size()) __builtin_prefetch(_updaters[i + kPrefetch]);
        Component* c = _updaters[i];
        if (c->_live && c->_started && c->enabled) Guard([&] { c->Update(); });
    }
    RunRoutines();
    _animation->Step(_time.deltaTime);
    for (std::size_t i = 0; i < _lateUpdaters.size(); ++i) {
        if (i + kPrefetch < _lateUpdaters.size()) __builtin_prefetch(_lateUpdaters[i + kPrefetch]);
        Component* c = _lateUpdaters[i];
        if (c->_live && c->_started && c->enabled) Guard([&] { c->LateUpdate(); });
    }
    FlushRemovals();
    FlushSceneLoad();
}

// ---------------------------------------------------------------- routines

void Runtime::StartRoutine(Component& owner, Routine routine, const std::string& name) {
    Routine::Handle h = routine.Release();
    if (!h) return;
    _routines.push_back({&owner, h, name, 0.0, 0, false});
    // Runs at once up to its first wait, as a call would.
    ResumeRoutine(_routines.back());
}

void Runtime::ResumeRoutine(RoutineEntry& entry) {
    // entry may move when the routine starts others (vector growth): keep the handle, find again.
    Routine::Handle h = entry.handle;
    h.resume();
    auto it = std::find_if(_routines.begin(), _routines.end(),
                           [&](const RoutineEntry& r) { return r.handle == h; });
    if (it == _routines.end()) return;
    RoutineEntry& e = *it;
    if (h.promise().error) {
        try {
            std::rethrow_exception(h.promise().error);
        } catch (const std::exception& ex) {
            _log.Write(std::string("Exception: ") + ex.what());
        } catch (...) {
            _log.Write("Exception: unknown error in a routine");
        }
        e.dead = true;
    } else if (h.done()) {
        e.dead = true;
    } else {
        ScheduleNext(e);
    }
}

void Runtime::ScheduleNext(RoutineEntry& e) {
    const auto& p = e.handle.promise();
    e.wakeFrame = _time.frameCount + 1;
    e.wakeTime = p.waitFrame ? 0.0 : _time.time + static_cast<double>(p.waitSeconds);
}

void Runtime::RunRoutines() {
    const std::size_t count = _routines.size();
    for (std::size_t i = 0; i < count && i < _routines.size(); ++i) {
        RoutineEntry& r = _routines[i];
        if (r.dead || !r.handle || r.owner->_object->_destroyed) continue;
        if (_time.frameCount < r.wakeFrame || _time.time + kWakeEpsilon < r.wakeTime) continue;
        ResumeRoutine(r);
    }
    for (auto& r : _routines)
        if (r.dead && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
    std::erase_if(_routines, [](const RoutineEntry& r) { return !r.handle; });
}

void Runtime::StopRoutines(Component& owner, const std::string& name) {
    for (auto& r : _routines)
        if (r.owner == &owner && (name.empty() || r.name == name)) r.dead = true;
}

std::size_t Runtime::routineCount() const {
    return static_cast<std::size_t>(std::count_if(_routines.begin(), _routines.end(),
                                                  [](const RoutineEntry& r) { return !r.dead && r.handle; }));
}

// ---------------------------------------------------------------- operations

bool Runtime::CallOperation(Component& target, const std::string& op, const Value& arg) {
    const OpInfo* info = target.type().FindOp(op);
    if (!info) {
        _log.Write("No operation " + target.type().name + "." + op);
        return false;
    }
    // A binding is checked against the type it names; a type on the target that replaces the
    // operation may take another kind of argument.
    if (info->arg != Value::Kind::None && arg.kind != info->arg) {
        _log.Write("Wrong " + ArgumentName(target.type().name, op));
        return false;
    }
    Guard([&] { info->call(target, arg); });
    return true;
}

bool Runtime::Invoke(const Binding& binding) {
    GameObject* target = binding.target.get();
    if (!target) return false;
    Component* c = target->GetComponent(binding.component);
    if (!c) {
        _log.Write("No component " + binding.component + " on " + target->name());
        return false;
    }
    return CallOperation(*c, binding.operation, binding.argument);
}

}  // namespace engine
