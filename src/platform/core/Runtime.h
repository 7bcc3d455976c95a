#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ads/AdService.h"
#include "platform/audio/AudioOutput.h"
#include "platform/base/Errors.h"
#include "platform/base/Input.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Routine.h"
#include "platform/base/Time.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/Subsystem.h"
#include "platform/net/HttpClient.h"
#include "platform/store/SaveStore.h"
#include "platform/urls/UrlOpener.h"

namespace engine {

class Content;
class Template;
class BackgroundDownloader;

// The services a front end hands to a runtime. Missing ones get safe defaults: an in-memory
// save store, an HTTP client that has no network, a recording audio output.
struct Services {
    std::unique_ptr<SaveStore> store;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<AudioOutput> audio;
    // Ads: a local service that needs no network. URLs: recorded, nothing opened.
    std::unique_ptr<AdService> ads;
    std::unique_ptr<UrlOpener> urls;
    // Clients for background downloads, one per transfer; none: downloads fail as offline.
    std::function<std::unique_ptr<HttpClient>()> downloadClients;
};

// Everything of one running game. No global state: runtimes can run side by side.
class Runtime {
public:
    Runtime(std::shared_ptr<const Content> content, Services services = {}, std::uint64_t seed = 1);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Services.
    const Content& content() const { return *_content; }
    const TypeRegistry& types() const;
    SaveStore& prefs() { return *_store; }
    engine::Log& log() { return _log; }
    HttpClient& http() { return *_http; }
    AudioOutput& audio() { return *_audio; }
    AdService& ads() { return *_ads; }
    const AdService& ads() const { return *_ads; }
    UrlOpener& urls() { return *_urls; }
    BackgroundDownloader& downloads() { return *_downloads; }
    engine::Time& time() { return _time; }
    const engine::Time& time() const { return _time; }
    engine::Input& input() { return _input; }
    engine::Random& random() { return _random; }
    void ReplaceStore(std::unique_ptr<SaveStore> store);
    // Writes what the save store still holds and closes it (the runtime's end does it too): the
    // number of changes that could not be saved, for the front end to tell the player. The store
    // reads as before afterwards and keeps later changes in memory only.
    std::size_t CloseStore();
    void ReplaceHttp(std::unique_ptr<HttpClient> http);

    // Free-form settings (backend URL, ad game id, ...), set by the front end.
    void SetSetting(const std::string& key, const std::string& value) { _settings[key] = value; }
    std::string Setting(const std::string& key, const std::string& fallback = {}) const;

    // Scenes.
    const std::string& sceneName() const { return _sceneName; }
    bool HasScene(const std::string& name) const;
    // Deferred to the end of the frame; replaces every object except the survivors.
    void LoadScene(const std::string& name);
    bool sceneLoadPending() const { return !_pendingScene.empty(); }
    // Performs a pending load now (front ends use it before their first frame).
    void FlushSceneLoad();
    // Replaces the scene at once by an empty one of that name (tools and scripts).
    void LoadEmptyScene(const std::string& name);
    void DontDestroyOnLoad(GameObject& object);

    // Objects.
    GameObject& CreateObject(const std::string& name, GameObject* parent = nullptr);
    // Copies a template into the scene; its start hooks run at the next frame's start.
    GameObject* Instantiate(const Template& tmpl, const Vec3& position, const Vec3& euler = {},
                            GameObject* parent = nullptr);
    GameObject* Instantiate(const Template& tmpl, GameObject* parent = nullptr);
    // Deferred to the end of the frame, children included.
    void Destroy(GameObject* object);
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return _objects; }
    std::vector<GameObject*> Roots() const;

    // Indexed lookups; only active objects are found.
    GameObject* Find(const std::string& name) const;
    GameObject* FindWithTag(const std::string& tag) const;
    std::vector<GameObject*> FindAllWithTag(const std::string& tag) const;
    // Any object of that name, active or not (scenario checks).
    GameObject* FindAny(const std::string& name) const;
    std::vector<GameObject*> FindAllNamed(const std::string& name) const;
    // A name as FindAny resolves it, or a path "Parent/Child" whose last parts name the object and
    // its nearest ancestors, for objects that share a name. An active match comes first.
    GameObject* FindPath(const std::string& path) const;

    // One frame of realDelta seconds, in the documented order.
    void Step(float realDelta);
    // Start hooks of components added since the last frame, at once.
    void RunPendingStarts();

    // Routines.
    void StartRoutine(Component& owner, Routine routine, const std::string& name);
    void StopRoutines(Component& owner, const std::string& name);  // empty name: all of them
    std::size_t routineCount() const;

    // Operations by name, as UI bindings and scripts call them. Errors are caught and logged.
    bool Invoke(const Binding& binding);
    bool CallOperation(Component& target, const std::string& op, const Value& arg);

    // Runs a piece of a user action; an error it raises ends the action and is logged, whatever
    // was thrown (as the routine step does).
    template <class F>
    void Guard(F&& f) {
        try {
            f();
        } catch (...) {
            _log.Write(ExceptionLine(std::current_exception()));
        }
    }

    void Quit() { _quitRequested = true; }
    bool quitRequested() const { return _quitRequested; }

    // The engine subsystem of type T that components register with (PhysicsWorld, AnimationSystem).
    template <class T>
    T& System() const;

    // Called by GameObject.
    void OnObjectRenamed(GameObject& object, const std::string& oldName);
    void OnObjectRetagged(GameObject& object, const std::string& oldTag);
    void OnComponentAdded(Component& component);
    // The object's active flag or parent changed: its hierarchy flags follow, and the components
    // of the part that became active wake, those of the part that became inactive are disabled.
    void RefreshActive(GameObject& object, bool parentActive);

private:
    // The lifecycle flags of objects (activeInHierarchy, destroyed, indexed, survives) and of
    // components (awoken, started, startQueued, live) are written only by the steps below.
    struct TemplateCopy {
        std::vector<GameObject*> objects;    // per template node
        std::vector<Component*> components;  // every node's in turn, each node's in its order
        std::vector<GameObject*> roots;
    };
    GameObject& NewObject(const std::string& name, const std::string& tag);
    TemplateCopy CopyNodes(const Template& tmpl, GameObject* parent);
    void ApplyFields(const Template& tmpl, const TemplateCopy& copy);
    void SettleActive(GameObject& object, bool parentActive);
    void WakeTree(GameObject& root);
    void WakeComponents(GameObject& object);
    void Wake(Component& c);
    void QueueStart(Component& c);
    void Track(Component& c);
    void MarkDestroyed(GameObject& object);
    void TearDown(GameObject& object);
    void FlushRemovals();
    void ReplaceScene(const std::string& name, const Template* scene);
    void DestroyNow(GameObject* object);
    void IndexAdd(std::unordered_map<std::string, std::vector<GameObject*>>& index, const std::string& key,
                  GameObject* o);
    void IndexRemove(std::unordered_map<std::string, std::vector<GameObject*>>& index, const std::string& key,
                     GameObject* o);

    // Members end in the reverse of this order. The log comes first: the services report to it
    // up to their last moment (the save store says at close what it could not save).
    engine::Log _log;
    std::shared_ptr<const Content> _content;
    std::unique_ptr<SaveStore> _store;
    std::unique_ptr<HttpClient> _http;
    std::unique_ptr<AudioOutput> _audio;
    std::unique_ptr<AdService> _ads;
    std::unique_ptr<UrlOpener> _urls;
    std::unique_ptr<BackgroundDownloader> _downloads;
    engine::Time _time;
    engine::Input _input;
    engine::Random _random;
    std::map<std::string, std::string> _settings;
    // Made from the type registry's factories; they outlive every object.
    std::vector<std::unique_ptr<Subsystem>> _systems;
    // System<T>() resolved: each type is looked up once per runtime, then found by its key.
    struct SystemSlot {
        const void* key;
        void* system;
    };
    mutable std::vector<SystemSlot> _systemSlots;
    RoutineScheduler _routines{_time, _log};

    std::string _sceneName;
    std::string _pendingScene;
    bool _quitRequested = false;
    std::uint64_t _nextId = 1;

    std::vector<std::unique_ptr<GameObject>> _objects;
    std::unordered_map<std::string, std::vector<GameObject*>> _byName;
    std::unordered_map<std::string, std::vector<GameObject*>> _byTag;
    std::vector<GameObject*> _wakeStack;  // WakeTree's walk, kept to spare a list per node
    // Components with per-frame hooks, in creation order; the frame walks these.
    std::vector<Component*> _updaters;
    std::vector<Component*> _lateUpdaters;
    std::vector<Component*> _pendingStart;
    std::vector<GameObject*> _pendingDestroy;
};

// One constant per subsystem type; its address names the type without a registry.
template <class T>
inline constexpr char kSystemKey = 0;

template <class T>
T& Runtime::System() const {
    const void* key = &kSystemKey<T>;
    for (const SystemSlot& slot : _systemSlots)
        if (slot.key == key) return *static_cast<T*>(slot.system);
    for (const auto& s : _systems)
        if (auto* system = dynamic_cast<T*>(s.get())) {
            _systemSlots.push_back({key, system});
            return *system;
        }
    throw std::logic_error("engine subsystem missing: the type registry lacks the engine's types");
}

template <class T>
T& GameObject::AddComponent() {
    const TypeInfo* info = _runtime->types().Find(T::TypeName);
    return static_cast<T&>(AddComponent(*info));
}

}  // namespace engine
