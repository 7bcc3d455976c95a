/*
 * Steps animators through a small two-layer controller written as JSON and checks states, clips,
 * triggers and raised events after chosen frame times. The fixture loads the controller, builds a
 * runtime and puts an animator and an event relay on one object; the relay appends event names to
 * a shared list that tests clear between phases. Parameters take effect at the next step, and the
 * step that takes a transition also advances the new state. The library tests at the end need no
 * running scene: they feed in faulty controllers and a template naming an unknown one, then check
 * where the errors point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/EngineTypes.h"
#include "platform/animation/AnimationEventRelay.h"
#include "platform/animation/Animator.h"
#include "platform/content/internal/ContentLoader.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/resources/AnimationLibrary.h"
#include "support/EngineRuntime.h"

using engine::Animator;
using engine::ContentError;

namespace {

// Idle loops and ticks at its middle; a trigger swings (int Level picks which), the swing plays
// to its end and strikes at 0.25 s; Die wins from anywhere; an overlay layer flinches.
constexpr const char* kController = R"({
  "parameters": [
    {"name": "Go", "type": "trigger"}, {"name": "Flinch", "type": "trigger"},
    {"name": "Fast", "type": "bool", "default": true}, {"name": "Die", "type": "bool"},
    {"name": "Level", "type": "int", "default": 0}
  ],
  "clips": [
    {"name": "IdleClip", "length": 1.0, "loop": true, "events": [{"name": "Tick", "time": 0.5}]},
    {"name": "SwingClip", "length": 0.5, "events": [{"name": "Hit", "time": 0.25}]},
    {"name": "SpecialClip", "length": 0.4, "loop": true},
    {"name": "DeadClip", "length": 1.0},
    {"name": "Calm", "length": 1.0, "loop": true},
    {"name": "FlinchClip", "length": 0.3}
  ],
  "layers": [
    {"name": "Base", "entry": "Idle",
     "states": [{"name": "Idle", "clip": "IdleClip"}, {"name": "Swing", "clip": "SwingClip"},
                {"name": "Special", "clip": "SpecialClip"}, {"name": "Dead", "clip": "DeadClip"}],
     "transitions": [
       {"from": "Idle", "to": "Swing", "conditions": [{"param": "Go"}, {"param": "Level", "equals": 0}]},
       {"from": "Idle", "to": "Special", "conditions": [{"param": "Go"}, {"param": "Level", "greater": 0}]},
       {"from": "any", "to": "Dead", "conditions": [{"param": "Die", "is": true}]},
       {"from": "Swing", "to": "Idle", "exitTime": 1.0},
       {"from": "Special", "to": "Idle", "conditions": [{"param": "Fast", "is": false}]}
     ]},
    {"name": "Overlay", "entry": "Calm",
     "states": [{"name": "Calm", "clip": "Calm"}, {"name": "Flinch", "clip": "FlinchClip"}],
     "transitions": [
       {"from": "any", "to": "Flinch", "conditions": [{"param": "Flinch"}], "reenter": true},
       {"from": "Flinch", "to": "Calm", "exitTime": 1.0}
     ]}
  ]
})";

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto content = std::make_shared<engine::Content>(testing_support::EngineTypes());
        std::vector<ContentError> errors;
        // The name given here is the one an animator's controller field refers to, so it has to
        // match the argument of Use.
        content->animations().LoadText("Test", kController, "animations/Test.json", errors);
        ASSERT_TRUE(errors.empty()) << errors[0].ToString();
        rt = std::make_unique<engine::Runtime>(content);
        rt->log().SetEcho(false);
        Use("Test");
    }

    // A figure on that controller; it replaces the one before.
    void Use(const std::string& controller) {
        // The old figure goes first, so its relay cannot keep adding to the shared events list
        // beside the new one.
        if (anim) rt->Destroy(&anim->gameObject());
        engine::GameObject& o = rt->CreateObject("Figure");
        relay = &o.AddComponent<engine::AnimationEventRelay>();
        anim = &o.AddComponent<Animator>();
        anim->controller = controller;
        anim->Restart();
        // The callback captures the fixture, so events from this figure land in the list for as
        // long as the runtime steps it.
        relay->Subscribe(anim, [this](const std::string& e) { events.push_back(e); });
    }

    // Frames until the base layer is in state, at most limit seconds; false when it never gets there.
    bool RunUntil(const std::string& state, float dt, float limit = 5.f) {
        // The state is tested before each step, so a figure already there takes no step at all.
        // The check after the loop covers the state reached by the last step.
        for (float t = 0; t <= limit; t += dt) {
            if (anim->currentState == state) return true;
            rt->Step(dt);
        }
        return anim->currentState == state;
    }

    // Owns the figure and its components; the two raw pointers below refer into it and are
    // replaced by Use.
    std::unique_ptr<engine::Runtime> rt;
    Animator* anim = nullptr;
    engine::AnimationEventRelay* relay = nullptr;
    std::vector<std::string> events;
};

TEST_F(AnimatorTest, ATriggerFiresOneTransitionAndIsConsumed) {
    EXPECT_EQ(anim->currentClip, "IdleClip");
    anim->SetTrigger("Go");
    rt->Step(1.f / 60);
    EXPECT_EQ(anim->currentClip, "SwingClip");
    EXPECT_FALSE(anim->IsTriggerSet("Go"));
    // Swing has an exit time of 1.0 and no conditions, so it returns to Idle by itself once its
    // 0.5 s clip has played through.
    ASSERT_TRUE(RunUntil("Idle", 1.f / 60));
    for (int i = 0; i < 60; ++i) rt->Step(1.f / 60);
    EXPECT_EQ(anim->currentState, "Idle");  // no second swing without a second trigger
}

TEST_F(AnimatorTest, IntConditionsPickTheTransition) {
    // Level 0 meets "equals 0", while 1 and 7 meet "greater 0". Level -1 meets neither, so the
    // figure stays in Idle although Go is set.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "Swing"}, {1, "Special"}, {7, "Special"}, {-1, "Idle"}};
    for (const auto& [level, state] : cases) {
        SCOPED_TRACE(level);
        // Special loops and is left for Idle only when Fast is false, so without a restart the
        // case after Level 1 would begin in Special instead of Idle.
        anim->Restart();
        anim->SetInteger("Level", level);
        anim->SetTrigger("Go");
        rt->Step(1.f / 60);
        EXPECT_EQ(anim->currentState, state);
        EXPECT_EQ(anim->IsTriggerSet("Go"), state == "Idle");  // unused triggers stay pending
    }
}

// Whatever the frame time, the strike is raised once, in the frame whose step passes 0.25 s.
TEST_F(AnimatorTest, TheStrikeIsRaisedOnceAtItsMark) {
    // The times cover many small steps, one that lands exactly on the mark (0.25), one that jumps
    // over it (0.3) and one longer than the whole 0.5 s swing (0.7).
    for (float dt : {1.f / 60, 1.f / 30, 0.1f, 0.25f, 0.3f, 0.7f}) {
        SCOPED_TRACE(dt);
        anim->Restart();
        events.clear();
        anim->SetTrigger("Go");
        auto hitsNow = [&] { return std::count(events.begin(), events.end(), std::string("Hit")); };
        int hits = 0;
        while (true) {
            rt->Step(dt);
            if (anim->currentState != "Swing") break;
            if (hitsNow() > 0) {
                hits += static_cast<int>(hitsNow());
                // The mark has to lie inside this step: the time now is at or past 0.25, and the
                // time before the step was still short of it. With dt 0.1 that is the third frame,
                // going from 0.2 to 0.3. The small tolerance absorbs rounding in the summed frame
                // times.
                EXPECT_GE(anim->stateTime() + 1e-5f, 0.25f);
                EXPECT_LT(anim->stateTime() - dt, 0.25f);
            }
            // Clearing each frame keeps a strike from being counted again in the next one. The
            // break above skips this, so events of the frame that left Swing are still in the list
            // afterwards.
            events.clear();
        }
        // Adds a strike raised in the very frame that left Swing, as can happen when one step
        // outlasts the clip.
        EXPECT_EQ(hits + hitsNow(), 1);
        EXPECT_EQ(anim->currentState, "Idle");
    }
}

TEST_F(AnimatorTest, ALoopingClipRaisesItsMarkOncePerPass) {
    // The marks fall at 0.5, 1.5 and 2.5 s, half a second away from the end of the run, so
    // rounding in 180 summed steps cannot change the count.
    for (int i = 0; i < 180; ++i) rt->Step(1.f / 60);  // three passes of 1 s
    EXPECT_EQ(events, (std::vector<std::string>{"Tick", "Tick", "Tick"}));
    events.clear();
    // The frame runs from 3 s to 5 s and crosses the marks at 3.5 and 4.5, so a single step has to
    // raise the same event twice.
    rt->Step(2.f);  // one long frame over two more passes
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(AnimatorTest, TimeScaleZeroFreezesIt) {
    // Twenty frames bring the idle clip to about 0.33 s, short of its Tick at 0.5, so the event
    // list is still empty when time stops.
    for (int i = 0; i < 20; ++i) rt->Step(1.f / 60);
    const float before = anim->stateTime();
    rt->time().timeScale = 0.f;
    anim->SetTrigger("Go");
    // Two seconds of unscaled frames would pass the Tick twice and take the pending Go, so any
    // leak of real time shows up in the checks below.
    for (int i = 0; i < 120; ++i) rt->Step(1.f / 60);
    EXPECT_EQ(anim->currentState, "Idle");
    // Exact equality is meant: a step of zero length must leave the time untouched, not merely
    // close.
    EXPECT_EQ(anim->stateTime(), before);
    EXPECT_TRUE(anim->IsTriggerSet("Go"));
    EXPECT_TRUE(events.empty());
    rt->time().timeScale = 1.f;
    rt->Step(1.f / 60);
    EXPECT_EQ(anim->currentState, "Swing");
}

TEST_F(AnimatorTest, ReactivationRestartsFromTheEntryWithDefaults) {
    anim->SetInteger("Level", 3);
    anim->SetTrigger("Go");
    rt->Step(1.f / 60);
    ASSERT_EQ(anim->currentState, "Special");
    // Left pending on purpose, with no step before the object is switched off, so the restart has
    // a set trigger to clear.
    anim->SetTrigger("Flinch");
    anim->SetBool("Fast", true);
    anim->gameObject().SetActive(false);
    anim->gameObject().SetActive(true);
    // No step runs between the reactivation and these checks, so the reset has to happen during
    // SetActive itself, on both layers.
    EXPECT_EQ(anim->currentState, "Idle");
    EXPECT_EQ(anim->currentClip, "IdleClip");
    EXPECT_EQ(anim->stateName(1), "Calm");
    EXPECT_EQ(anim->GetInteger("Level"), 0);
    EXPECT_TRUE(anim->GetBool("Fast"));  // back to its declared default
    EXPECT_FALSE(anim->IsTriggerSet("Flinch"));
    // As a death does it: restart, then the bool that leads to the end.
    anim->SetBool("Die", true);
    rt->Step(1.f / 60);
    EXPECT_EQ(anim->currentState, "Dead");
}

TEST_F(AnimatorTest, AnyStateTransitionsWinAndDoNotRestartTheirTarget) {
    anim->SetTrigger("Go");
    rt->Step(1.f / 60);
    // Swing's own way out waits for its exit time, so reaching Dead after one frame shows that the
    // "any" transition cuts a clip short.
    anim->SetBool("Die", true);
    rt->Step(1.f / 60);
    EXPECT_EQ(anim->currentState, "Dead");
    for (int i = 0; i < 30; ++i) rt->Step(1.f / 60);
    // One step entered Dead and thirty followed, giving 31/60 s. Die stays true throughout, and
    // since the transition lacks "reenter", it does not fire again while Dead is the current
    // state. Restarting each frame would leave the time at 1/60.
    EXPECT_NEAR(anim->stateTime(), 31.f / 60, 1e-4f);  // not re-entered every frame
}

TEST_F(AnimatorTest, AnOverlayLayerLeavesTheBaseClipAlone) {
    anim->SetTrigger("Flinch");
    rt->Step(0.1f);
    EXPECT_EQ(anim->stateName(1), "Flinch");
    EXPECT_EQ(anim->currentClip, "IdleClip");
    anim->SetTrigger("Flinch");  // may restart itself
    rt->Step(0.05f);
    // Flinch stood at 0.1 s, and its transition has "reenter", so the second trigger sets it back
    // to 0 before the 0.05 s step. Without the restart the time would be 0.15.
    EXPECT_NEAR(anim->stateTime(1), 0.05f, 1e-5f);
    // Half a second more is well past the 0.25 s left of the 0.3 s clip, so the overlay returns to
    // Calm by its exit time.
    for (int i = 0; i < 10; ++i) rt->Step(0.05f);
    EXPECT_EQ(anim->stateName(1), "Calm");
}

TEST_F(AnimatorTest, AControllerNamedInCodeIsBoundAtTheNextStepKeepingItsParameters) {
    engine::GameObject& o = rt->CreateObject("Late");
    auto& late = o.AddComponent<Animator>();
    // No Restart follows here, unlike in the fixture. The values set next arrive before the
    // controller is bound, and binding must fill in defaults without overwriting them.
    late.controller = "Test";
    late.SetInteger("Level", 1);
    late.SetTrigger("Go");
    rt->Step(1.f / 60);
    // A single step both binds the controller and takes the transition out of Idle: Level 1 is
    // greater than 0 and Go is set.
    EXPECT_EQ(late.currentClip, "SpecialClip");
    EXPECT_TRUE(late.GetBool("Fast")) << "the parameters not set keep their defaults";
}

TEST(AnimationLibraryTest, ReportsWhereAControllerIsWrong) {
    // Builds a controller that is complete except for its transitions and optional extra text
    // inside its one clip, so each case can carry a single mistake. An empty transition gives an
    // empty list.
    auto wrap = [](const std::string& transition, const std::string& clipExtra = "") {
        return R"({"parameters": [{"name": "B", "type": "bool"}, {"name": "T", "type": "trigger"},
                                  {"name": "I", "type": "int"}],
                   "clips": [{"name": "C", "length": 1.0)" +
               clipExtra + R"(}],
                   "layers": [{"name": "L", "entry": "S", "states": [{"name": "S", "clip": "C"}],
                               "transitions": [)" +
               transition + "]}]}";
    };
    struct Case {
        std::string text;
        std::string where;  // expected in the message
    };
    // Some cases sit right on a limit: an event at 1.0 in a clip 1.0 long is refused even though
    // the clip loops, and so is an exit time of exactly 0. The integer 4294967298 is 2^32 + 2,
    // which would become 2 if cut to 32 bits. A misspelled key is an error too, not something to
    // skip.
    const std::vector<Case> cases = {
        {wrap(R"({"from": "S", "to": "Nowhere", "conditions": [{"param": "T"}]})"), "Nowhere"},
        {wrap(R"({"from": "S", "to": "S", "conditions": [{"param": "Missing"}]})"), "undeclared parameter"},
        {wrap(R"({"from": "S", "to": "S", "conditions": [{"param": "B"}]})"), "\"is\""},
        {wrap(R"({"from": "S", "to": "S", "conditions": [{"param": "I", "is": true}]})"), "unknown key"},
        {wrap(R"({"from": "S", "to": "S"})"), "conditions or an exit time"},
        {wrap(R"({"from": "S", "to": "S", "exitTime": 0})"), "above 0"},
        {wrap("", R"(, "loop": true, "events": [{"name": "E", "time": 1.0}])"), "within the clip"},
        {wrap("", R"(, "lenght": 2)"), "unknown key"},
        {"{\"layers\": []}", "non-empty"},
        {"{not json", "not valid JSON"},
        // Numbers beyond a double once ended the game at start; beyond 32 bits they wrapped.
        {wrap("", R"(, "events": [{"name": "E", "time": 1e400}])"),
         "clips[0].events[0]: time: number 1e400 does not fit a double"},
        {wrap(R"({"from": "S", "to": "S", "exitTime": 1e300})"), "exitTime: expected a number from"},
        {wrap(R"({"from": "S", "to": "S", "conditions": [{"param": "I", "equals": 4294967298}]})"),
         "equals: expected an integer from -2147483648 to 2147483647"},
        {"{\"layers\": " + std::string(100'000, '[') + std::string(100'000, ']') + "}",
         "nested deeper than 16 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engine::AnimationLibrary lib;
        std::vector<ContentError> errors;
        // A refused controller is neither returned nor registered, so a later lookup by name finds
        // nothing.
        EXPECT_EQ(lib.LoadText("Bad", c.text, "animations/Bad.json", errors), nullptr);
        EXPECT_EQ(lib.Find("Bad"), nullptr);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].file, "animations/Bad.json");
        // The first error alone is searched, so the expected text must be in the report that comes
        // first.
        EXPECT_NE(errors[0].ToString().find(c.where), std::string::npos) << errors[0].ToString();
    }
    engine::AnimationLibrary lib;
    std::vector<ContentError> errors;
    // The same frame with a correct transition loads without errors, which shows that the failures
    // above come from the inserted mistakes.
    EXPECT_NE(lib.LoadText("Good", wrap(R"({"from": "S", "to": "S", "conditions": [{"param": "T"}]})"),
                           "animations/Good.json", errors),
              nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST(AnimationLibraryTest, AnAnimatorMustNameAKnownController) {
    engine::Content content(testing_support::EngineTypes());
    engine::Template& t = content.AddTemplate("Hero");
    t.file = "templates/Hero.json";
    t.nodes.resize(2);
    t.nodes[0].name = "Hero";
    t.nodes[1].name = "Rig";
    // Parents are given by index into nodes; this puts Rig under Hero and yields the path
    // "Hero/Rig" expected below.
    t.nodes[1].parent = 0;
    const engine::TypeInfo* type = content.types().Find("Animator");
    engine::Template::ComponentDesc desc;
    desc.type = type;
    // The field is set through its type description, as text. No controller has been loaded into
    // this content, so the name cannot be found.
    desc.fields.emplace_back(type->FindField("controller"), engine::Value::Text("Nope"));
    t.nodes[1].components.push_back(desc);
    std::vector<ContentError> errors;
    engine::CheckAnimators(content, errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "templates/Hero.json");
    EXPECT_EQ(errors[0].path, "Hero/Rig");
    EXPECT_EQ(errors[0].field, "Animator.controller");
}

}  // namespace
