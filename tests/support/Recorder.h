/*
 * Turns component hooks and routine steps into log lines whose order a test can check. Reflect
 * publishes three fields, two operations and a routine under names, while the hooks and the
 * routine all write through Note.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Runtime.h"

namespace testing_support {

// A test component that writes "label:Hook" lines into the runtime's log for every hook, so a
// test can read the order in which things happened.
class Recorder : public engine::Component {
public:
    static constexpr const char* TypeName = "Recorder";
    static void Reflect(engine::TypeBuilder<Recorder>& b) {
        b.Field("label", &Recorder::label)
            .Field("partner", &Recorder::partner)
            .Field("count", &Recorder::count);
        b.Op("Bump", &Recorder::Bump).Op("Add", &Recorder::Add);
        b.NamedRoutine("Tick", &Recorder::Tick);
    }

    void Awake() override { Note("Awake"); }
    void Start() override { Note("Start"); }
    // Per-frame lines are off by default so that they don't bury the others. logFrames is not
    // among the reflected fields, so a test sets it in code.
    void Update() override {
        if (logFrames) Note("Update");
    }
    void LateUpdate() override {
        if (logFrames) Note("LateUpdate");
    }
    void OnDestroy() override { Note("OnDestroy"); }

    void Bump() { ++count; }
    void Add(int n) { count += n; }
    // A coroutine: it suspends at co_await, and the second line appears only once the engine
    // resumes it after the wait.
    engine::Routine Tick(float seconds) {
        Note("Tick begin");
        co_await engine::WaitSeconds{seconds};
        Note("Tick end");
    }

    // With the label "a", Awake writes "a:Awake"; an empty label still leaves the colon.
    void Note(const std::string& what) { runtime().log().Write(label + ":" + what); }

    std::string label;
    engine::ObjectRef partner;
    int count = 0;
    bool logFrames = false;
};

}  // namespace testing_support
