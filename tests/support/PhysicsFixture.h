/*
 * Lets a physics test build objects in code, step them frame by frame and read which triggers
 * fired. The fixture adds TriggerLog to the engine's types and makes a runtime on them. Make and
 * Add then fill that runtime, Frame advances it, and each TriggerLog gathers its lines in seen
 * until Take empties them.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Collider.h"
#include "support/EngineRuntime.h"

namespace testing_support {

// Writes "enter Other" / "exit Other" for every trigger notification its object receives.
class TriggerLog : public engine::Component {
public:
    static constexpr const char* TypeName = "TriggerLog";
    static void Reflect(engine::TypeBuilder<TriggerLog>&) {}
    void OnTriggerEnter(engine::Collider& other) override {
        // The name is read and logged before the callback runs, so a callback that changes the
        // scene can't affect this line.
        seen.push_back("enter " + other.gameObject().name());
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(engine::Collider& other) override {
        seen.push_back("exit " + other.gameObject().name());
        if (onExit) onExit(other);
    }
    std::vector<std::string> Take() { return std::exchange(seen, {}); }
    std::vector<std::string> seen;
    std::function<void(engine::Collider&)> onEnter, onExit;
};

// A runtime on the engine's own types, with objects built in code.
class PhysicsFixture : public ::testing::Test {
protected:
    PhysicsFixture() {
        auto types = EngineTypes();
        // The content shares this registry, so the test's type is added before the runtime is
        // built on it.
        types->Register<TriggerLog>();
        rt = std::make_unique<engine::Runtime>(std::make_shared<engine::Content>(types));
        rt->log().SetEcho(false);
    }

    engine::GameObject& Make(const std::string& name, engine::Vec3 position,
                             engine::GameObject* parent = nullptr) {
        engine::GameObject& o = rt->CreateObject(name, parent);
        o.SetPosition(position);
        return o;
    }
    template <class T>
    T& Add(engine::GameObject& o) {
        return o.AddComponent<T>();
    }
    // Passes a fixed step rather than measured time: 60 calls add up to about one second.
    void Frame() { rt->Step(1.f / 60); }

    std::unique_ptr<engine::Runtime> rt;
};

}  // namespace testing_support
