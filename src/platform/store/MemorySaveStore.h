#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/store/SaveStore.h"

namespace engine {

// A save store that lives only as long as the object: for unit tests, as the fallback when no
// save file can be opened, and as the read cache of the file-backed store.
class MemorySaveStore : public SaveStore {
public:
    int GetInt(const std::string& key) const override;
    float GetFloat(const std::string& key) const override;
    std::string GetString(const std::string& key) const override;
    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value) override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteAll() override;
    std::vector<Entry> All() const override;

    // Stores the entry as it is, replacing whatever the key held.
    void Put(Entry entry);
    // The entry under key, of any type; null when absent.
    const Entry* Lookup(const std::string& key) const;

private:
    // The entry under key when it holds a value of this type, else null.
    const Entry* Find(const std::string& key, Type type) const;

    std::map<std::string, Entry, std::less<>> _entries;
};

}  // namespace engine
