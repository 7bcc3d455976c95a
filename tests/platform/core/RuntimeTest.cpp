/*
 * Drives engine::Runtime with fixture scenes and hand-made objects in steps of a sixtieth of a
 * second, and checks the order of a frame, routines, deferred removal and scene loads, lookups,
 * waking, errors and repeatability. Small probe components write to the runtime's log or set flags
 * and counters, which the tests read between steps. Registry() makes those probes known to the
 * content loader, and FixtureContent() loads the scenes and templates with it. Tests of the
 * engine's world make their own runtime, so no objects or log lines pass from one to another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/ads/LocalAdService.h"
#include "platform/animation/Animator.h"
#include "platform/base/Errors.h"
#include "platform/base/Random.h"
#include "platform/core/Content.h"
#include "platform/core/StateHash.h"
#include "support/EngineRuntime.h"
#include "support/Recorder.h"

using engine::GameObject;
using testing_support::Recorder;

namespace {

// Notes the animation step of the frame.
class AnimProbe : public engine::Animator {
public:
    static constexpr const char* TypeName = "AnimProbe";
    static void Reflect(engine::TypeBuilder<AnimProbe>& b) { b.Base<engine::Animator>(); }
    // The base class is not called, so nothing is animated; the line only marks where the
    // animation stage falls in the frame.
    void Advance(float) override { runtime().log().Write("anim:Animation"); }
};

// Moves by random steps, so the state depends on the seed.
class Walker : public engine::Component {
public:
    static constexpr const char* TypeName = "Walker";
    static void Reflect(engine::TypeBuilder<Walker>&) {}
    void Update() override {
        // The integer range leaves out its upper bound, so y moves by 0, 1 or 2. Values in braces
        // are evaluated from left to right, which fixes the order of the two draws and keeps a
        // seeded run repeatable.
        gameObject().Translate(
            {runtime().random().Range(-1.f, 1.f), static_cast<float>(runtime().random().Range(0, 3)), 0});
    }
};

// Fails in the middle of a user action.
class Thrower : public engine::Component {
public:
    static constexpr const char* TypeName = "Thrower";
    static void Reflect(engine::TypeBuilder<Thrower>& b) {
        b.Op("Act", &Thrower::Act).Field("after", &Thrower::after);
    }
    void Act() {
        throw engine::ActionError("reply unreadable");
        after = true;  // never reached
    }
    bool after = false;
};

// Throws what it is told to, from a bound operation, from Update or from a routine step.
class AnyThrower : public engine::Component {
public:
    static constexpr const char* TypeName = "AnyThrower";
    static void Reflect(engine::TypeBuilder<AnyThrower>& b) { b.Op("Act", &AnyThrower::Act); }
    enum class Kind { Action, Std, Other };
    // The flag is set only if Throw returns, so it stays false as long as the exception leaves the
    // operation. Update and Later use it the same way.
    void Act() {
        Throw();
        reached = true;
    }
    void Update() override {
        if (!inUpdate) return;
        // Disarmed before the throw, so only one Update fails; otherwise every further frame would
        // log the same line and the test's count of one would not hold.
        inUpdate = false;
        Throw();
        reached = true;
    }
    engine::Routine Later() {
        // Suspends first, so the exception is raised when the runtime resumes the routine and not
        // inside StartRoutine.
        co_await engine::NextFrame{};
        Throw();
        reached = true;
    }
    void Throw() const {
        switch (kind) {
            case Kind::Action:
                throw engine::ActionError("reply unreadable");
            case Kind::Std:
                throw std::out_of_range("no such slot");
            case Kind::Other:
                // Not a std::exception and without a message: only a catch-all handler can stop
                // it, and the log can say no more than "unknown error".
                throw 42;
        }
    }
    Kind kind = Kind::Action;
    bool inUpdate = false;
    bool reached = false;
};

// Counts its hooks.
class HookCounter : public engine::Component {
public:
    static constexpr const char* TypeName = "HookCounter";
    static void Reflect(engine::TypeBuilder<HookCounter>&) {}
    void Awake() override { ++awake; }
    void OnEnable() override { ++enable; }
    void Start() override { ++start; }
    int awake = 0, enable = 0, start = 0;
};

// Adds a HookCounter to its own object when it wakes.
class Adder : public engine::Component {
public:
    static constexpr const char* TypeName = "Adder";
    static void Reflect(engine::TypeBuilder<Adder>&) {}
    // The new component joins the list while the runtime is still walking it to wake this object.
    void Awake() override { gameObject().AddComponent<HookCounter>(); }
};

// Spawns a template as it wakes, and gives its own object a new child.
class Spawner : public engine::Component {
public:
    static constexpr const char* TypeName = "Spawner";
    static void Reflect(engine::TypeBuilder<Spawner>& b) { b.Field("what", &Spawner::what); }
    void Awake() override {
        // The template is dereferenced unchecked, so what must name one that exists in the
        // content.
        runtime().Instantiate(*runtime().content().FindTemplate(what));
        GameObject& late = runtime().CreateObject("Late", &gameObject());
        // Kept inactive while the Recorder is added and labelled. On an active object it would
        // wake inside AddComponent and log its Awake before it had the label.
        late.SetActive(false);
        late.AddComponent<Recorder>().label = "late";
        late.SetActive(true);
    }
    std::string what;
};

// Content that names a type missing here fails to load with an unknown component type, so a new
// probe used by the fixtures has to be registered in this list.
std::shared_ptr<engine::TypeRegistry> Registry() {
    auto r = testing_support::EngineTypes();
    r->Register<Recorder>();
    r->Register<AnimProbe>();
    r->Register<Walker>();
    r->Register<Thrower>();
    r->Register<AnyThrower>();
    r->Register<HookCounter>();
    r->Register<Adder>();
    r->Register<Spawner>();
    return r;
}

std::shared_ptr<const engine::Content> FixtureContent() {
    std::vector<engine::ContentError> errors;
    auto c = engine::Content::Load(std::string(TOLLIVAR_SOURCE_DIR) + "/tests/fixtures/runtime", Registry(),
                                   errors);
    // ADD_FAILURE marks the test as failed and goes on; the ASSERT macros cannot be used in a
    // function that returns a value.
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    return c;
}

// Notes the ad service's callbacks in the runtime's log.
struct AdProbe : engine::AdListener {
    explicit AdProbe(engine::Runtime& rt) : runtime(rt) {}
    void OnAdReady(const std::string&) override {}
    void OnAdError(const std::string&) override {}
    void OnAdStarted(const std::string& p) override { runtime.log().Write("ads:Started " + p); }
    void OnAdFinished(const std::string&, engine::ShowResult) override {}
    // A reference, so the runtime must outlive the probe.
    engine::Runtime& runtime;
};

// Returns the lines by value, so the caller's list is not touched when the log is cleared or
// grows.
std::vector<std::string> Lines(engine::Runtime& rt) {
    return rt.log().Lines();
}

constexpr float kDt = 1.f / 60.f;

}  // namespace

// Sets up one thing for each stage, clears the log and compares a single frame's lines with the
// full expected order.
TEST(Runtime, FrameRunsStagesInOrder) {
    auto rt = testing_support::MakeRuntime(FixtureContent());
    auto& a = rt->CreateObject("A");
    auto& rec = a.AddComponent<Recorder>();
    rec.label = "rec";
    rec.logFrames = true;
    a.AddComponent<AnimProbe>();
    auto& gone = rt->CreateObject("Gone").AddComponent<Recorder>();
    gone.label = "gone";
    rec.StartRoutine(rec.Tick(0.f));  // runs its first step at once, then waits one frame
    AdProbe ads(*rt);
    // A cast to a reference throws std::bad_cast if the runtime holds another ad service, which
    // fails the test here.
    auto& service = dynamic_cast<engine::LocalAdService&>(rt->ads());
    service.SetListener(&ads);
    service.Initialize("1", true);
    service.ForceReady("video", true);
    service.Show("video");  // its start is announced at the next frame boundary
    // Drops the lines of the setup, such as those of waking, so that the log holds one frame only.
    rt->log().Clear();
    rt->Destroy(&gone.gameObject());  // removal is deferred to the end of the frame
    rt->LoadScene("Second");          // and the load comes after it
    rt->Step(kDt);
    // The ad callback comes first, then Start before Update, resumed routines, animation and
    // LateUpdate. Gone is removed at the end without ever starting. The scene load follows: it
    // destroys rec, which does not survive the change, and wakes beta.
    const std::vector<std::string> expected = {"ads:Started video", "rec:Start",      "rec:Update",
                                               "rec:Tick end",      "anim:Animation", "rec:LateUpdate",
                                               "gone:OnDestroy",    "rec:OnDestroy",  "beta:Awake"};
    EXPECT_EQ(Lines(*rt), expected);
    rt->log().Clear();
    rt->Step(kDt);
    // Beta woke at the end of the previous frame, so its Start falls in this one.
    EXPECT_EQ(Lines(*rt), std::vector<std::string>{"beta:Start"});
    // The service still points at ads, which is destroyed before the runtime; detaching it avoids
    // a call to a dead listener.
    service.SetListener(nullptr);
}

TEST(Runtime, RoutinesCountGameTimeAndEndWithTheirOwner) {
    auto rt = testing_support::MakeRuntime(FixtureContent());
    auto& a = rt->CreateObject("A");
    auto& rec = a.AddComponent<Recorder>();
    rec.label = "r";
    // Starting by name passes the argument as a Value and returns whether the name is known, as
    // the next line shows with a false one.
    ASSERT_TRUE(rec.StartRoutine("Tick", engine::Value::Float(1.f)));
    EXPECT_FALSE(rec.StartRoutine("NoSuchRoutine"));
    // 59 steps are about 0.983 seconds, just short of the one second asked for; the single step
    // after the pause completes it.
    for (int i = 0; i < 59; ++i) rt->Step(kDt);
    EXPECT_FALSE(rt->log().Contains("r:Tick end")) << "woke before one second of game time";

    rt->time().timeScale = 0.f;  // paused: game time stands still
    // Ten seconds of steps at time scale zero must add nothing to the wait.
    for (int i = 0; i < 600; ++i) rt->Step(kDt);
    EXPECT_FALSE(rt->log().Contains("r:Tick end"));
    rt->time().timeScale = 1.f;
    rt->Step(kDt);
    EXPECT_TRUE(rt->log().Contains("r:Tick end"));
    EXPECT_EQ(rt->routineCount(), 0u);

    // A removed owner takes its waiting routine with it: it never resumes.
    rec.StartRoutine(rec.Tick(0.5f));
    rt->log().Clear();
    rt->Destroy(&a);
    rt->Step(kDt);
    EXPECT_EQ(rt->routineCount(), 0u);
    // A full second, twice the wait of 0.5, so a routine that had survived would have finished by
    // now.
    for (int i = 0; i < 60; ++i) rt->Step(kDt);
    EXPECT_FALSE(rt->log().Contains("r:Tick end"));
}

TEST(Runtime, RemovalIsDeferredAndReferencesEmptyAfterwards) {
    auto rt = testing_support::MakeRuntime(FixtureContent());
    rt->LoadScene("First");
    // Carries out the requested load at once instead of at the end of a frame, so the scene's
    // objects can be looked up without a step.
    rt->FlushSceneLoad();
    rt->Step(kDt);
    GameObject* alpha = rt->Find("Alpha");
    ASSERT_NE(alpha, nullptr);
    engine::ObjectRef ref = alpha->ref();
    engine::ObjectRef childRef = alpha->Child(0)->ref();
    rt->Destroy(alpha);
    EXPECT_EQ(rt->Find("Alpha"), alpha) << "still there until the end of the frame";
    EXPECT_TRUE(ref);
    rt->Step(kDt);
    EXPECT_EQ(rt->Find("Alpha"), nullptr);
    // FindAny also sees inactive objects, so a null result means the child is gone and not merely
    // switched off.
    EXPECT_EQ(rt->FindAny("Child"), nullptr) << "children go with their parent";
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
}

TEST(Runtime, SceneLoadKeepsSurvivorsOnly) {
    auto rt = testing_support::MakeRuntime(FixtureContent());
    rt->LoadScene("First");
    rt->FlushSceneLoad();
    rt->Step(kDt);
    EXPECT_EQ(rt->sceneName(), "First");
    GameObject* keeper = rt->Find("Keeper");
    ASSERT_NE(keeper, nullptr);
    rt->LoadScene("Second");
    EXPECT_NE(rt->Find("Alpha"), nullptr) << "the load waits for the end of the frame";
    rt->Step(kDt);
    EXPECT_EQ(rt->sceneName(), "Second");
    // The same pointer as before: a survivor is carried over, not built again.
    EXPECT_EQ(rt->Find("Keeper"), keeper);
    EXPECT_EQ(rt->Find("Alpha"), nullptr);
    EXPECT_NE(rt->Find("Beta"), nullptr);
    // An unknown name is logged and leaves the current scene in place.
    rt->LoadScene("NoSuchScene");
    rt->Step(kDt);
    EXPECT_EQ(rt->sceneName(), "Second");
    EXPECT_TRUE(rt->log().Contains("Scene not found: NoSuchScene"));
}

TEST(Runtime, TemplateCopiesReferToTheirOwnObjects) {
    auto rt = testing_support::MakeRuntime(FixtureContent());
    const engine::Template* probe = rt->content().FindTemplate("Probe");
    ASSERT_NE(probe, nullptr);
    GameObject* a = rt->Instantiate(*probe, {5, 0, 0});
    GameObject* b = rt->Instantiate(*probe, {-5, 0, 0});
    // Inside a template a reference points to another of its objects, and each copy has to point
    // to its own. With two copies, a reference shared between them would show as b's partner being
    // the child of a.
    EXPECT_EQ(a->GetComponent<Recorder>()->partner.get(), a->Child(0));
    EXPECT_EQ(b->GetComponent<Recorder>()->partner.get(), b->Child(0));
    EXPECT_FLOAT_EQ(a->Child(0)->position().x, 5.f);

    rt->LoadScene("First");
    rt->FlushSceneLoad();
    GameObject* alpha = rt->Find("Alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->Child(0)->GetComponent<Recorder>()->label, "alpha-child") << "override applied";
    EXPECT_EQ(alpha->position(), (engine::Vec3{1, 2, 0}));
    EXPECT_EQ(alpha->tag(), "Probe");
}

TEST(Runtime, IndexedLookupsFollowRenamesActivationAndRemoval) {
    auto rt = testing_support::MakeRuntime(FixtureContent());
    auto& a = rt->CreateObject("A");
    auto& b = rt->CreateObject("B", &a);
    a.SetTag("T");
    b.SetTag("T");
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* findName;
        GameObject* expected;
        std::size_t tagged;
    };
    // The rows run in order on the same two objects, and each builds on the changes before it. The
    // last number counts active objects tagged T: two at first, one after B takes the tag U, none
    // while A is off because B is hidden with it, and one again once A is back. Removing B leaves
    // that number at one, since A still carries T.
    const std::vector<Step> steps = {
        {"initial", [] {}, "B", &b, 2},
        {"rename", [&] { b.SetName("C"); }, "C", &b, 2},
        {"old name gone", [] {}, "B", nullptr, 2},
        {"retag", [&] { b.SetTag("U"); }, "C", &b, 1},
        {"parent off hides child", [&] { a.SetActive(false); }, "C", nullptr, 0},
        {"parent on", [&] { a.SetActive(true); }, "C", &b, 1},
        {"removed",
         [&] {
             rt->Destroy(&b);
             // Destroy only marks the object; the lookups forget it after the step.
             rt->Step(kDt);
         },
         "C", nullptr, 1},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(rt->Find(s.findName), s.expected) << s.what;
        EXPECT_EQ(rt->FindAllWithTag("T").size(), s.tagged) << s.what;
    }
    EXPECT_EQ(rt->FindWithTag("U"), nullptr);
}

// A copy wakes depth first, in node order, skipping what is inactive; a hook's own spawn wakes
// inside the walk, and a child added by a hook wakes as it is added.
TEST(Runtime, ACopyWakesDepthFirstWithSpawnsAndChildrenMadeByItsHooks) {
    auto rt = testing_support::MakeRuntime(FixtureContent());
    // Only active nodes of Nest may show up in the log.
    rt->Instantiate(*rt->content().FindTemplate("Nest"));
    std::vector<std::string> awake;
    for (const std::string& line : Lines(*rt))
        if (line.ends_with(":Awake")) awake.push_back(line);
    // Spawner::Awake instantiates its template before it makes Late, so the spawned objects' lines
    // stand ahead of late:Awake, and both ahead of the nodes the walk has yet to reach.
    const std::vector<std::string> expected = {"a:Awake", "root:Awake", "child:Awake", "late:Awake",
                                               "b:Awake", "c:Awake",    "d:Awake"};
    EXPECT_EQ(awake, expected);
}

TEST(Runtime, InactiveObjectsWakeWhenActivated) {
    auto rt = testing_support::MakeRuntime(FixtureContent());
    rt->LoadScene("First");
    rt->FlushSceneLoad();
    rt->Step(kDt);
    EXPECT_FALSE(rt->log().Contains("hidden:Awake"));
    GameObject* hidden = rt->FindAny("Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(rt->Find("Hidden"), nullptr);
    // Awake runs inside this call, before any further step, whereas Start waits for the next
    // frame.
    hidden->SetActive(true);
    EXPECT_TRUE(rt->log().Contains("hidden:Awake"));
    rt->Step(kDt);
    EXPECT_TRUE(rt->log().Contains("hidden:Start"));
}

TEST(Runtime, ErrorsEndTheActionAndTheGameRunsOn) {
    auto rt = testing_support::MakeRuntime(FixtureContent());
    auto& o = rt->CreateObject("T");
    auto& t = o.AddComponent<Thrower>();
    engine::Binding binding{o.ref(), "Thrower", "Act", {}};
    // True means that the operation was found and called, not that it succeeded: Act throws, and
    // the runtime catches and logs it.
    EXPECT_TRUE(rt->Invoke(binding));
    EXPECT_FALSE(t.after);
    EXPECT_TRUE(rt->log().Contains("Exception: reply unreadable"));
    rt->Step(kDt);  // still running
    EXPECT_EQ(rt->time().frameCount, 1u);
}

TEST(Runtime, EveryKindOfErrorIsLoggedAloneWhereverItIsRaised) {
    using Kind = AnyThrower::Kind;
    const std::vector<std::pair<Kind, std::string>> kinds = {
        {Kind::Action, "Exception: reply unreadable"},
        {Kind::Std, "Exception: no such slot"},
        {Kind::Other, "Exception: unknown error"},
    };
    const std::vector<std::string> places = {"operation", "Update", "routine"};
    // Three kinds in three places give nine runs, each with a new runtime so that the log holds
    // one error at most if all is well.
    for (const auto& [kind, line] : kinds)
        for (const std::string& place : places) {
            SCOPED_TRACE(line + " from " + place);
            auto rt = testing_support::MakeRuntime(FixtureContent());
            auto& o = rt->CreateObject("T");
            auto& t = o.AddComponent<AnyThrower>();
            t.kind = kind;
            // Gets the first frame over with before anything fails. With the two steps below it
            // makes the three frames checked at the end, which shows that an error does not cut a
            // run of frames short.
            rt->Step(kDt);  // started
            if (place == "operation") {
                EXPECT_TRUE(rt->Invoke({o.ref(), "AnyThrower", "Act", {}}));
            } else if (place == "Update") {
                t.inUpdate = true;
            } else {
                // Later runs up to its NextFrame at once and throws when a following step resumes
                // it.
                t.StartRoutine(t.Later());
            }
            rt->Step(kDt);
            rt->Step(kDt);
            EXPECT_FALSE(t.reached);
            const std::vector<std::string> lines = Lines(*rt);
            // Counts whole lines, so the error must appear exactly once and with nothing added.
            // The second step gives a repeated error the chance to show.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1);
            // A routine that threw is dropped and not kept waiting.
            EXPECT_EQ(rt->routineCount(), 0u);
            EXPECT_EQ(rt->time().frameCount, 3u);
        }
}

TEST(Runtime, AComponentAddedWhileItsObjectWakesWakesOnce) {
    auto rt = testing_support::MakeRuntime(FixtureContent());
    auto& o = rt->CreateObject("O");
    // Switched off first, so the two components are added asleep and wake together in one walk.
    o.SetActive(false);
    o.AddComponent<Adder>();
    o.AddComponent<Recorder>().label = "after";
    // The Adder wakes in the walk over the object's components and adds one to it; the walk goes
    // on to the Recorder.
    o.SetActive(true);
    EXPECT_TRUE(rt->log().Contains("after:Awake"));
    rt->Step(kDt);
    auto* counter = o.GetComponent<HookCounter>();
    ASSERT_NE(counter, nullptr);
    // The Adder, the Recorder and the one HookCounter the Adder made.
    EXPECT_EQ(o.components().size(), 3u);
    EXPECT_EQ(counter->awake, 1);
    EXPECT_EQ(counter->enable, 1);
    EXPECT_EQ(counter->start, 1);
    o.SetActive(false);
    o.SetActive(true);
    rt->Step(kDt);
    // Still three: had the Adder's Awake run again on reactivation, there would be a second
    // HookCounter.
    EXPECT_EQ(o.components().size(), 3u);
    EXPECT_EQ(counter->awake, 1) << "Awake runs once in a life";
    EXPECT_EQ(counter->enable, 2) << "OnEnable at every activation";
    EXPECT_EQ(counter->start, 1) << "Start runs once";
}

// A binding is checked against the type it names at load; at the call the operation found on the
// target decides, and an argument of another kind is refused rather than read as something else.
TEST(Runtime, ACallWithAnArgumentOfTheWrongKindIsRefused) {
    auto rt = testing_support::MakeRuntime(FixtureContent());
    auto& o = rt->CreateObject("R");
    auto& rec = o.AddComponent<Recorder>();
    rec.count = 5;
    // The text "3" is not converted to a number, so Invoke returns false and count stays at 5. The
    // same call with the integer 3 brings it to 8.
    EXPECT_FALSE(rt->Invoke({o.ref(), "Recorder", "Add", engine::Value::Text("3")}));
    EXPECT_EQ(rec.count, 5);
    EXPECT_TRUE(rt->log().Contains("Wrong argument of Recorder.Add"));
    EXPECT_TRUE(rt->Invoke({o.ref(), "Recorder", "Add", engine::Value::Int(3)}));
    EXPECT_EQ(rec.count, 8);
}

TEST(Runtime, SameSeedSameRunOtherSeedOtherRun) {
    auto content = FixtureContent();
    // Everything but the seed is the same in each run: shared read-only content, five walkers, one
    // stored preference and 120 frames. A difference in the hash can thus come only from the
    // random draws.
    auto run = [&](std::uint64_t seed) {
        auto rt = testing_support::MakeRuntime(content, seed);
        for (int i = 0; i < 5; ++i) rt->CreateObject("W" + std::to_string(i)).AddComponent<Walker>();
        rt->prefs().SetInt("Money", 7);
        for (int i = 0; i < 120; ++i) rt->Step(kDt);
        return engine::StateHash(*rt);
    };
    EXPECT_EQ(run(42), run(42));
    EXPECT_NE(run(42), run(43));
}

TEST(Random, RangesKeepTheirBounds) {
    engine::Random r(9);
    bool sawLow = false;
    for (int i = 0; i < 2000; ++i) {
        // Can give -2, -1, 0 or 1. Two thousand draws make it practically certain that the lower
        // bound turns up, which sawLow checks.
        const int v = r.Range(-2, 2);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 2) << "upper bound is excluded";
        sawLow |= v == -2;
        const float f = r.Range(0.5f, 1.5f);
        ASSERT_GE(f, 0.5f);
        // Unlike the integer range, the float range may return its upper bound.
        ASSERT_LE(f, 1.5f);
    }
    EXPECT_TRUE(sawLow);
    // Equal bounds leave the integer range empty, yet the call has to return the bound.
    EXPECT_EQ(r.Range(3, 3), 3);
    EXPECT_EQ(r.Range(2.f, 2.f), 2.f);
}

TEST(Transform, HierarchyKeepsWorldValuesWhenReparented) {
    auto rt = testing_support::MakeRuntime(FixtureContent());
    auto& parent = rt->CreateObject("P");
    parent.SetPosition({10, 0, 0});
    parent.SetLocalScale({2, 2, 1});
    auto& child = rt->CreateObject("C");
    child.SetPosition({12, 4, 0});
    // True keeps the world position and works out the local one: (12 - 10) / 2 = 1 and (4 - 0) / 2
    // = 2 under a parent at x 10 with scale 2.
    child.SetParent(&parent, true);
    EXPECT_NEAR(child.localPosition().x, 1.f, 1e-5f);
    EXPECT_NEAR(child.localPosition().y, 2.f, 1e-5f);
    EXPECT_NEAR(child.position().x, 12.f, 1e-5f);
    // Back at the root, again keeping the world position, so y returns to 4 and not to the local
    // 2.
    child.SetParent(nullptr, true);
    EXPECT_NEAR(child.position().y, 4.f, 1e-5f);
    // Moving along own axes follows the object's rotation.
    child.SetLocalEulerAngles({0, 0, 90});
    // After a quarter turn about z the object's own x axis points along world y, so the step
    // raises y from 4 to 5 and leaves x at 12.
    child.Translate({1, 0, 0});
    EXPECT_NEAR(child.position().x, 12.f, 1e-4f);
    EXPECT_NEAR(child.position().y, 5.f, 1e-4f);
}
