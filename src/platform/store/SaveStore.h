#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// The persistent key-value store that keeps all progress. Each key holds one value of one type;
// reads never fail and give the type's default when the key is absent or holds another type.
class SaveStore {
public:
    enum class Type { Int, Float, Text };
    struct Entry {
        std::string key;
        Type type;
        int i = 0;
        float f = 0.f;
        std::string text;
    };

    virtual ~SaveStore() = default;
    virtual int GetInt(const std::string& key) const = 0;      // 0 when absent or stored with another type
    virtual float GetFloat(const std::string& key) const = 0;  // 0.0 likewise
    virtual std::string GetString(const std::string& key) const = 0;  // "" likewise
    virtual void SetInt(const std::string& key,
                        int value) = 0;  // a set replaces any value of any type under the key
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteAll() = 0;
    virtual std::vector<Entry> All() const = 0;  // every entry, sorted by key (for dumps and state hashes)
    virtual void Checkpoint() {}                 // called by the runtime at scene loads
    // Writes what is pending and lets go of the file: the number of changes that could not be
    // saved. Reads go on as before; later sets are kept in memory only. Once is enough; again gives 0.
    virtual std::size_t Close() { return 0; }
};

}  // namespace engine
