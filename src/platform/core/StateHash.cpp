/*
 * Folds the live objects, their components' fields and the saved values into one 64-bit FNV-1a
 * hash, byte by byte. Each step mixes into the running value, so the order of objects, components,
 * fields and saved entries counts as much as their contents. Secret fields and saved entries under
 * secret keys are skipped whole, while other field texts are redacted before they are hashed.
 */
#include "platform/core/StateHash.h"

#include <cstring>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Runtime.h"
#include "platform/core/Secrets.h"
#include "platform/store/SaveStore.h"

namespace engine {

namespace {
struct Fnv {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 0x100000001b3ull;
        }
    }
    void Str(const std::string& s) {
        Bytes(s.data(), s.size());
        // The closing zero byte marks where a text ends: without it "ab" then "c" would hash like
        // "a" then "bc".
        Bytes("\0", 1);
    }
    void Float(float f) {
        if (f == 0.f) f = 0.f;  // -0 and +0 hash alike
        Bytes(&f, sizeof f);
    }
    void Vec(const Vec3& v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
};
}  // namespace

std::uint64_t StateHash(Runtime& runtime) {
    return StateHash(runtime, Secrets());
}

std::uint64_t StateHash(Runtime& runtime, const Secrets& secrets) {
    Fnv f;
    for (const auto& o : runtime.objects()) {
        // An object already marked destroyed but still listed adds nothing to the hash.
        if (o->destroyed()) continue;
        f.Str(o->Path());
        f.Str(o->tag());
        f.Bytes(o->activeSelf() ? "1" : "0", 1);
        f.Vec(o->localPosition());
        f.Vec(o->localEulerAngles());
        f.Vec(o->localScale());
        for (const auto& c : o->components()) {
            f.Str(c->type().name);
            for (const FieldInfo& field : c->type().fields)
                if (!field.secret) f.Str(secrets.Redact(field.get(*c).ToString()));
        }
    }
    for (const auto& e : runtime.prefs().All()) {
        if (secrets.IsSecretKey(e.key)) continue;
        f.Str(e.key);
        switch (e.type) {
            case SaveStore::Type::Int:
                f.Str(std::to_string(e.i));
                break;
            case SaveStore::Type::Float:
                f.Float(e.f);
                break;
            case SaveStore::Type::Text:
                f.Str(e.text);
                break;
        }
    }
    return f.h;
}

}  // namespace engine
