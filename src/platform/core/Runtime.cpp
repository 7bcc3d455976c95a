/*
 * Runs one game: it owns the objects, finds them by name and tag, and drives their components'
 * hooks through a fixed frame order. Templates are copied in stages (nodes, fields, active flags,
 * then waking), so that hooks meet a complete copy. Destroying and loading scenes are requests
 * that Step carries out at its end, through FlushRemovals and FlushSceneLoad. The indexes, hook
 * lists and queues hold raw pointers to what _objects owns, so they must be purged before objects
 * are freed. Component hooks run inside Guard, which logs an error and lets the frame go on.
 */
#include "platform/core/Runtime.h"

#include <algorithm>

#include "platform/ads/LocalAdService.h"
#include "platform/core/Content.h"
#include "platform/core/ValueParse.h"
#include "platform/net/BackgroundDownloader.h"
#include "platform/net/HttpClient.h"
#include "platform/store/MemorySaveStore.h"
#include "platform/store/SaveStore.h"
#include "platform/urls/RecordingUrlOpener.h"

namespace engine {

namespace {

// The default network: none. Every request fails as an unreachable host would.
class OfflineHttpClient : public HttpClient {
public:
    // Zero is no HTTP status, so callers can tell it from a server's answer.
    long GetStatus(const std::string&, int) override { return 0; }
    HttpReply PostForm(const std::string&, const std::vector<std::pair<std::string, std::string>>&) override {
        return {false, 0, {}, "offline"};
    }
    HttpReply Download(const std::string&, size_t, int) override { return {false, 0, {}, "offline"}; }
};

// Counted in list entries: while entry 0 is handled, entry 8 is fetched. The last eight entries
// fetch nothing, as the list ends before that distance.
constexpr std::size_t kPrefetch = 8;

// A field value of a template with its node references turned into the copy's objects.
Value ResolveNodeRefs(const Value& v, const FieldInfo& f, const std::vector<GameObject*>& objects) {
    switch (v.kind) {
        case Value::Kind::NodeRef: {
            // The value holds a node index into the template, and objects has one entry per node
            // in the same order: index 2 becomes the copy of the third node. The index is not
            // checked here, so it must lie within the template.
            GameObject* target = objects[static_cast<std::size_t>(v.i)];
            // The field's declared kind decides what the node becomes: the same index yields the
            // object itself or its component of the field's type.
            if (f.kind == FieldKind::Component)
                return Value::Comp(target->ref(), target->GetComponent(f.refType));
            return Value::Obj(target->ref());
        }
        case Value::Kind::Binding: {
            if (!v.binding || v.binding->node.kind != Value::Kind::NodeRef) return v;
            // Works on a copy, because v belongs to the template and later instances resolve the
            // same binding to their own objects.
            Binding b = *v.binding;
            b.target = objects[static_cast<std::size_t>(b.node.i)]->ref();
            b.node = {};
            return Value::Bind(std::move(b));
        }
        case Value::Kind::Array: {
            Value r = v;
            // Items are resolved with the array's own field info, so its kind applies to each
            // item, in nested arrays too.
            for (auto& item : r.items) item = ResolveNodeRefs(item, f, objects);
            return r;
        }
        default:
            return v;
    }
}

// Whether a field value names nodes of its template, so that the copy needs its own resolved value;
// most do not, and are set straight from the template.
bool NamesNodes(const Value& v) {
    switch (v.kind) {
        case Value::Kind::NodeRef:
            return true;
        case Value::Kind::Binding:
            return v.binding && v.binding->node.kind == Value::Kind::NodeRef;
        case Value::Kind::Array:
            // One item that names a node is enough, at any depth; an empty array names none.
            return std::any_of(v.items.begin(), v.items.end(), NamesNodes);
        default:
            return false;
    }
}

}  // namespace

// The content must not be null, since the subsystem list is read from it below.
Runtime::Runtime(std::shared_ptr<const Content> content, Services services, std::uint64_t seed)
    : _content(std::move(content)),
      _store(std::move(services.store)),
      _http(std::move(services.http)),
      _audio(std::move(services.audio)),
      _ads(std::move(services.ads)),
      _urls(std::move(services.urls)),
      _downloads(std::make_unique<BackgroundDownloader>(std::move(services.downloadClients))),
      _random(seed) {
    // Null services are replaced once, here, so the accessors can hand out references without a
    // check.
    if (!_store) _store = std::make_unique<MemorySaveStore>();
    if (!_http) _http = std::make_unique<OfflineHttpClient>();
    if (!_audio) _audio = std::make_unique<RecordingAudioOutput>();
    if (!_ads) _ads = std::make_unique<LocalAdService>();
    if (!_urls) _urls = std::make_unique<RecordingUrlOpener>();
    // The factories receive this runtime, so they run last, when its members are constructed and
    // each service is in place.
    for (SubsystemFactory make : types().subsystems()) _systems.push_back(make(*this));
}

Runtime::~Runtime() {
    // Routine frames refer to their components: end them first, then the objects.
    _routines.Clear();
    for (auto& o : _objects) {
        if (o->_destroyed) continue;
        for (auto& c : o->_components) Guard([&] { c->OnDestroy(); });
    }
    // These lists point to components the objects own, so they are emptied before the objects are
    // freed.
    _updaters.clear();
    _lateUpdaters.clear();
    _objects.clear();
    // The objects' last writes are in; the store closes while the log it reports to is there.
    CloseStore();
}

const TypeRegistry& Runtime::types() const {
    return _content->types();
}

void Runtime::ReplaceStore(std::unique_ptr<SaveStore> store) {
    // The old store is destroyed here, so references taken from prefs() before the call end with
    // it. The new one must not be null: the default is filled in only by the constructor, and
    // scene changes use the store unconditionally.
    _store = std::move(store);
}
std::size_t Runtime::CloseStore() {
    return _store->Close();
}

void Runtime::ReplaceHttp(std::unique_ptr<HttpClient> http) {
    // As with the store, null gets no default here, and references from http() do not outlast the
    // swap.
    _http = std::move(http);
}

std::string Runtime::Setting(const std::string& key, const std::string& fallback) const {
    auto it = _settings.find(key);
    // A key set to an empty string counts as present and yields that empty string, not the
    // fallback.
    return it == _settings.end() ? fallback : it->second;
}

// ---------------------------------------------------------------- scenes

bool Runtime::HasScene(const std::string& name) const {
    return _content->FindScene(name) != nullptr;
}

void Runtime::LoadScene(const std::string& name) {
    // Only the name is kept: a second call before the load replaces the first, and an empty name
    // cancels it. Whether the scene exists is checked by FlushSceneLoad.
    _pendingScene = name;
}

void Runtime::DontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->parent()) root = root->parent();
    // The mark goes on the topmost ancestor because ReplaceScene looks at roots only; the object
    // then stays as part of its root's tree.
    root->_survives = true;
}

void Runtime::FlushSceneLoad() {
    if (_pendingScene.empty()) return;
    // The request is cleared before the load, so an Awake in the new scene can call LoadScene
    // again and that request stays pending for a later flush.
    const std::string name = std::exchange(_pendingScene, {});
    const Template* scene = _content->FindScene(name);
    // An unknown name is logged and the current scene stays as it is.
    if (!scene) {
        _log.Write("Scene not found: " + name);
        return;
    }
    ReplaceScene(name, scene);
}

void Runtime::LoadEmptyScene(const std::string& name) {
    // A load requested earlier would otherwise replace the empty scene at the end of the frame.
    _pendingScene.clear();
    ReplaceScene(name, nullptr);
}

void Runtime::ReplaceScene(const std::string& name, const Template* scene) {
    // Destroy only marks and queues, so _objects does not change under this loop. Children need no
    // call of their own: they are marked with their root.
    for (const auto& o : _objects)
        if (!o->_parent && !o->_survives && !o->_destroyed) Destroy(o.get());
    // The old objects leave before the new ones are made, so lookups from the new scene's hooks do
    // not find them.
    FlushRemovals();
    // Checkpointing here keeps the save store's log short without stalling a frame of play.
    _store->Checkpoint();
    // Set between the two halves: OnDestroy hooks of the old scene still read the old name, Awake
    // hooks of the new one read the new name.
    _sceneName = name;
    if (scene) Instantiate(*scene, nullptr);
}

// ---------------------------------------------------------------- objects

GameObject& Runtime::NewObject(const std::string& name, const std::string& tag) {
    // The object sits behind its own pointer, so references to it stay valid when _objects grows.
    _objects.push_back(std::make_unique<GameObject>(*this, _nextId++, name));
    GameObject& o = *_objects.back();
    o._tag = tag;
    // Tells that the object is in both indexes. Renames and retags update them only while this is
    // set, and TearDown clears it.
    o._indexed = true;
    IndexAdd(_byName, o._name, &o);
    IndexAdd(_byTag, o._tag, &o);
    return o;
}

GameObject& Runtime::CreateObject(const std::string& name, GameObject* parent) {
    GameObject& o = NewObject(name, "Untagged");
    if (parent) o.SetParent(parent, false);
    return o;
}

GameObject* Runtime::Instantiate(const Template& tmpl, const Vec3& position, const Vec3& euler,
                                 GameObject* parent) {
    GameObject* root = Instantiate(tmpl, parent);
    if (root) {
        // The copy is already awake at this point: Awake and OnEnable saw the template's
        // placement, while the queued Start sees this one. A template with several roots has only
        // its first one placed.
        root->SetPosition(position);
        root->SetRotation(Quat::FromEuler(euler));
    }
    return root;
}

GameObject* Runtime::Instantiate(const Template& tmpl, GameObject* parent) {
    if (tmpl.nodes.empty()) return nullptr;
    // Objects and components first, without hooks: fields may refer to any node of the copy.
    const TemplateCopy copy = CopyNodes(tmpl, parent);
    // Values are in place before any Awake runs, so hooks can read their fields.
    ApplyFields(tmpl, copy);
    // The hierarchy flags silently, then the active part of the copy wakes.
    for (GameObject* r : copy.roots) SettleActive(*r, r->_parent ? r->_parent->_activeInHierarchy : true);
    // Starts only when all roots have their flags, so a hook in the first root can already find an
    // active object of the second.
    for (GameObject* r : copy.roots) WakeTree(*r);
    return copy.roots.empty() ? nullptr : copy.roots.front();
}

Runtime::TemplateCopy Runtime::CopyNodes(const Template& tmpl, GameObject* parent) {
    TemplateCopy copy;
    const std::size_t n = tmpl.nodes.size();
    copy.objects.reserve(n);
    // Every list is sized once: a spawn is mostly allocations otherwise.
    std::vector<std::uint32_t> childCount(n, 0);
    std::size_t componentCount = 0;
    for (const Template::Node& node : tmpl.nodes) {
        // Counts direct children per node: parents -1, 0, 0 give the counts 2, 0, 0.
        if (node.parent >= 0) ++childCount[static_cast<std::size_t>(node.parent)];
        componentCount += node.components.size();
    }
    copy.components.reserve(componentCount);
    for (std::size_t i = 0; i < n; ++i) {
        const Template::Node& node = tmpl.nodes[i];
        GameObject& o = NewObject(node.name, node.tag);
        copy.objects.push_back(&o);
        o._children.reserve(childCount[i]);
        o._components.reserve(node.components.size());
        o._activeSelf = node.active;
        o._survives = node.survives && node.parent < 0;
        // Reads an entry this loop has already added, so a template must list each parent before
        // its children: node 3 with parent 1 finds objects[1] in place. Template roots go under
        // the given parent, if there is one.
        GameObject* p = node.parent >= 0 ? copy.objects[static_cast<std::size_t>(node.parent)] : parent;
        if (p) {
            // Linked directly, without refreshing active flags: nothing in the copy is awake yet,
            // and SettleActive sets the flags for the whole tree later.
            o._parent = p;
            p->_children.push_back(&o);
        }
        if (node.parent < 0) copy.roots.push_back(&o);
        o._localPosition = node.position;
        o._localRotation = Quat::FromEuler(node.euler);
        o._localScale = node.scale;
        for (const auto& cd : node.components) {
            Component& c = o.AttachComponent(*cd.type);
            // This flat order, node by node, is what ApplyFields counts on.
            copy.components.push_back(&c);
            Track(c);
        }
    }
    return copy;
}

void Runtime::ApplyFields(const Template& tmpl, const TemplateCopy& copy) {
    // A running index into the flat component list. Both loops must follow the order of CopyNodes:
    // if the first node has two components, the second node's first one is at index 2.
    std::size_t at = 0;
    for (const Template::Node& node : tmpl.nodes)
        for (const auto& desc : node.components) {
            Component& c = *copy.components[at++];
            for (const auto& [field, value] : desc.fields) {
                if (NamesNodes(value))
                    field->set(c, ResolveNodeRefs(value, *field, copy.objects));
                else
                    field->set(c, value);
            }
        }
}

void Runtime::SettleActive(GameObject& o, bool parentActive) {
    // An object is active only if all its ancestors are: its own flag set under an inactive parent
    // still gives false. No hook runs here, unlike in RefreshActive.
    o._activeInHierarchy = parentActive && o._activeSelf;
    for (auto& c : o._components) c->_live = o._activeInHierarchy;
    for (GameObject* child : o._children) SettleActive(*child, o._activeInHierarchy);
}

void Runtime::WakeTree(GameObject& root) {
    // Depth first, each node's children as they are once its components woke (Awake may
    // restructure them), on one stack of the runtime's; a hook that spawns works above this
    // walk's part of it.
    const std::size_t base = _wakeStack.size();
    _wakeStack.push_back(&root);
    while (_wakeStack.size() > base) {
        GameObject& o = *_wakeStack.back();
        _wakeStack.pop_back();
        // Leaves out the whole subtree, since nothing below an inactive object is active. The flag
        // is read when the node's turn comes, so a change made by an earlier hook counts.
        if (!o._activeInHierarchy) continue;
        WakeComponents(o);
        // Pushed in reverse so that the first child is popped first: children A and B go on as B,
        // A, and A's whole subtree is handled before B.
        _wakeStack.insert(_wakeStack.end(), o._children.rbegin(), o._children.rend());
    }
}

void Runtime::WakeComponents(GameObject& o) {
    // A component added by a hook wakes as it is added; the walk covers the ones there before.
    const std::size_t count = o._components.size();
    // Goes by index because a hook may grow the vector and move its storage; the second bound
    // covers a list that became shorter.
    for (std::size_t i = 0; i < count && i < o._components.size(); ++i) Wake(*o._components[i]);
}

// The one way a component comes to life: Awake once in its life, OnEnable at every activation,
// and Start queued for the next frame's start (it runs once).
void Runtime::Wake(Component& c) {
    if (!c._awoken) {
        // Set before the call, so neither an error in Awake nor a hook that reactivates the object
        // makes it run again. After an error, OnEnable and the queued Start still follow.
        c._awoken = true;
        Guard([&] { c.Awake(); });
    }
    Guard([&] { c.OnEnable(); });
    QueueStart(c);
}

void Runtime::Track(Component& c) {
    // Must be called once per component: a second entry in a list would run its hook twice per
    // frame.
    if (c._type->hasUpdate) _updaters.push_back(&c);
    if (c._type->hasLateUpdate) _lateUpdaters.push_back(&c);
}

void Runtime::QueueStart(Component& c) {
    // Deactivating and reactivating an object before its Start comes through here twice; the
    // queued flag keeps the component from being listed twice.
    if (c._started || c._startQueued) return;
    c._startQueued = true;
    _pendingStart.push_back(&c);
}

void Runtime::OnComponentAdded(Component& c) {
    Track(c);
    // The frame loops test this one flag instead of the object's two, so it has to be updated
    // wherever either of them changes.
    c._live = c._object->_activeInHierarchy && !c._object->_destroyed;
    if (c._object->_activeInHierarchy) Wake(c);
}

void Runtime::RefreshActive(GameObject& o, bool parentActive) {
    const bool now = parentActive && o._activeSelf;
    if (now != o._activeInHierarchy) {
        o._activeInHierarchy = now;
        if (now) {
            // All components are marked live before the first hook runs, so the hooks meet a
            // consistent object.
            for (auto& c : o._components) c->_live = !o._destroyed;
            WakeComponents(o);
        } else {
            for (auto& c : o._components) c->_live = false;
            // A component that never woke has had no OnEnable, so it gets no OnDisable.
            for (auto& c : o._components)
                if (c->_awoken) Guard([&] { c->OnDisable(); });
        }
    }
    // Children are visited even if this object's state did not change; those whose state already
    // fits run no hook. The flag is read anew for each child, so a change made by a hook above
    // reaches them.
    for (GameObject* child : o._children) RefreshActive(*child, o._activeInHierarchy);
}

void Runtime::Destroy(GameObject* object) {
    // Null and repeated calls do nothing. A child of a destroyed object is already marked, so it
    // is not queued separately.
    if (!object || object->_destroyed) return;
    MarkDestroyed(*object);
    _pendingDestroy.push_back(object);
}

void Runtime::MarkDestroyed(GameObject& o) {
    o._destroyed = true;
    // Stops Update and LateUpdate at once, within the same frame. The hierarchy flag and the
    // indexes stay untouched until removal, so Find can still return the object until then.
    for (auto& c : o._components) c->_live = false;
    for (GameObject* child : o._children) MarkDestroyed(*child);
}

void Runtime::FlushRemovals() {
    if (_pendingDestroy.empty()) return;
    // OnDestroy hooks may destroy further objects. Those go into the emptied queue and are taken
    // in the next round, while the batch being walked stays unchanged.
    while (!_pendingDestroy.empty()) {
        const std::vector<GameObject*> batch = std::exchange(_pendingDestroy, {});
        for (GameObject* o : batch) DestroyNow(o);
    }
    // Routines of removed components end with them.
    _routines.EndRemovedOwners();
    // These tests read each component and its object, so they must come before the objects are
    // freed below.
    std::erase_if(_updaters, [](Component* c) { return c->_object->_destroyed; });
    std::erase_if(_lateUpdaters, [](Component* c) { return c->_object->_destroyed; });
    std::erase_if(_pendingStart, [](Component* c) { return c->_object->_destroyed; });
    // An object is freed only after TearDown took it out of the indexes; one that is merely marked
    // waits for a later flush.
    std::erase_if(_objects,
                  [](const std::unique_ptr<GameObject>& o) { return o->_destroyed && !o->_indexed; });
}

void Runtime::DestroyNow(GameObject* object) {
    if (!object->_indexed) return;  // already gone with its parent
    TearDown(*object);
    if (object->_parent && !object->_parent->_destroyed) {
        // A parent that lives on must drop its pointer before the object is freed.
        auto& siblings = object->_parent->_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), object), siblings.end());
    }
}

void Runtime::TearDown(GameObject& o) {
    // The hooks run first, while the object can still be looked up and its children are in place;
    // a parent's hooks come before its children's.
    for (auto& c : o._components) Guard([&] { c->OnDestroy(); });
    for (auto& s : _systems) s->OnObjectDestroyed(o);
    IndexRemove(_byName, o._name, &o);
    IndexRemove(_byTag, o._tag, &o);
    o._indexed = false;
    // Whoever still holds the slot reads null from now on instead of a pointer to a freed object.
    o._slot->object = nullptr;
    for (GameObject* child : o._children) TearDown(*child);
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
    // Order in the list decides which object Find returns first; a renamed or retagged object goes
    // to the end of its new list.
    index[key].push_back(o);
}

void Runtime::IndexRemove(std::unordered_map<std::string, std::vector<GameObject*>>& index,
                          const std::string& key, GameObject* o) {
    auto it = index.find(key);
    if (it == index.end()) return;
    auto& v = it->second;
    // Keeps the order of the others, and with it which one lookups prefer. A list left empty is
    // dropped, so names no longer used do not pile up.
    v.erase(std::remove(v.begin(), v.end(), o), v.end());
    if (v.empty()) index.erase(it);
}

void Runtime::OnObjectRenamed(GameObject& o, const std::string& oldName) {
    // An object that left the indexes must not return to them, or they would keep a pointer to it
    // after it is freed.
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
    // The first active object in index order wins, so an inactive one listed earlier is passed
    // over.
    for (GameObject* o : it->second)
        if (o->_activeInHierarchy) return o;
    return nullptr;
}

GameObject* Runtime::FindAny(const std::string& name) const {
    if (GameObject* o = Find(name)) return o;
    auto it = _byName.find(name);
    // Reached only when no object of that name is active, so the first inactive one is returned.
    return it == _byName.end() || it->second.empty() ? nullptr : it->second.front();
}

std::vector<GameObject*> Runtime::FindAllNamed(const std::string& name) const {
    auto it = _byName.find(name);
    // Returns a copy of the list, so a caller may rename or create objects while walking it.
    return it == _byName.end() ? std::vector<GameObject*>{} : it->second;
}

GameObject* Runtime::FindPath(const std::string& path) const {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const auto slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // A leading, trailing or doubled slash gives an empty part, as does an empty path; none of
    // these match anything.
    for (const auto& part : parts)
        if (part.empty()) return nullptr;
    if (parts.size() == 1) return FindAny(path);
    GameObject* fallback = nullptr;
    for (GameObject* candidate : FindAllNamed(parts.back())) {
        if (candidate->destroyed()) continue;
        const GameObject* o = candidate->parent();
        std::size_t k = parts.size() - 1;
        // Climbs from the candidate, matching names from right to left. For "Menu/Panel/Ok", k
        // starts at 2: the parent must be "Panel", the next one "Menu", and k = 0 is a match.
        // Ancestors above that are not checked, so a path need not start at a root.
        for (; k > 0 && o && o->name() == parts[k - 1]; --k) o = o->parent();
        if (k > 0) continue;
        if (candidate->activeInHierarchy()) return candidate;
        // Remembers the first inactive match while the search for an active one goes on.
        if (!fallback) fallback = candidate;
    }
    return fallback;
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
    // Starts that create components queue more of them, and these run in the same call, before the
    // frame moves on to triggers.
    while (!_pendingStart.empty()) {
        const std::vector<Component*> batch = std::exchange(_pendingStart, {});
        for (Component* c : batch) {
            // Cleared before the test, so a component skipped because its object is inactive can
            // be queued again by Wake when the object is reactivated.
            c->_startQueued = false;
            if (c->_started || c->_object->_destroyed || !c->_object->_activeInHierarchy) continue;
            // Set before the hook, so a Start that fails is not repeated.
            c->_started = true;
            Guard([&] { c->Start(); });
        }
    }
}

// The frame order that gameplay relies on:
//   0. the ad service's callbacks, which arrive between the previous frame and this one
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
    // With realDelta 0.02 and a time scale of 0.5, game time advances 0.01 and unscaled time 0.02.
    // At scale 0 game time stands still but frameCount rises, so routines waiting for the next
    // frame still resume.
    _time.deltaTime = realDelta * _time.timeScale;
    _time.unscaledTime += realDelta;
    _time.time += _time.deltaTime;

    // 0. ad callbacks
    _ads->Advance(realDelta, _time.deltaTime);
    // 1. start hooks
    RunPendingStarts();
    // 2. triggers
    for (auto& s : _systems) s->StepTriggers();
    // 3. Update. Index loops: components added during the walk are appended and wait for their Start.
    for (std::size_t i = 0; i < _updaters.size(); ++i) {
        // Components are scattered on the heap; fetching a few ahead hides the misses.
        if (i + kPrefetch < _updaters.size()) __builtin_prefetch(_updaters[i + kPrefetch]);
        Component* c = _updaters[i];
        // A component added during the walk fails the started test. Destroyed ones fail the live
        // test but stay listed, so no entry shifts under the index before FlushRemovals.
        if (c->_live && c->_started && c->enabled) Guard([&] { c->Update(); });
    }
    // 4. routines
    _routines.RunDue();
    // 5. animation
    for (auto& s : _systems) s->StepAnimation(_time.deltaTime);
    // 6. LateUpdate
    for (std::size_t i = 0; i < _lateUpdaters.size(); ++i) {
        if (i + kPrefetch < _lateUpdaters.size()) __builtin_prefetch(_lateUpdaters[i + kPrefetch]);
        Component* c = _lateUpdaters[i];
        // Tested anew, so a component deactivated since its Update is passed over.
        if (c->_live && c->_started && c->enabled) Guard([&] { c->LateUpdate(); });
    }
    // 7. removals
    FlushRemovals();
    // 8. scene load
    FlushSceneLoad();
}

// ---------------------------------------------------------------- routines

void Runtime::StartRoutine(Component& owner, Routine routine, const std::string& name) {
    _routines.Start(owner, std::move(routine), name);
}

void Runtime::StopRoutines(Component& owner, const std::string& name) {
    // Routines are only marked here; RunDue frees their frames after its walk, so a routine can
    // stop itself while running. routineCount leaves marked ones out at once.
    _routines.Stop(owner, name);
}

std::size_t Runtime::routineCount() const {
    return _routines.count();
}

// ---------------------------------------------------------------- operations

bool Runtime::CallOperation(Component& target, const std::string& op, const Value& arg) {
    // An operation that declares no argument accepts a value of any kind; the others need exactly
    // the declared kind.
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
    // An error inside the operation is logged and the result is still true: it tells that the
    // operation was found and called, not that it succeeded.
    Guard([&] { info->call(target, arg); });
    return true;
}

bool Runtime::Invoke(const Binding& binding) {
    // A target name is looked up at each call and matches active objects only. Without a name, the
    // target set in the binding is used, whether active or not.
    GameObject* target = binding.targetName.empty() ? binding.target.get() : Find(binding.targetName);
    if (!target) {
        // A binding with neither a name nor a target fails without a log line.
        if (!binding.targetName.empty()) _log.Write("No object " + binding.targetName);
        return false;
    }
    Component* c = target->GetComponent(binding.component);
    if (!c) {
        _log.Write("No component " + binding.component + " on " + target->name());
        return false;
    }
    return CallOperation(*c, binding.operation, binding.argument);
}

}  // namespace engine
