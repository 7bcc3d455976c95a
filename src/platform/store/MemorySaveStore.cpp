/*
 * Keeps the entries in a map ordered by key. Each typed set builds a whole entry and hands it to
 * Put; each typed get goes through Find and falls back to a default on null.
 */
#include "platform/store/MemorySaveStore.h"

#include <utility>

namespace engine {

const SaveStore::Entry* MemorySaveStore::Find(const std::string& key, Type type) const {
    auto it = _entries.find(key);
    // Nothing is converted between types: a key set as Int reads as 0 through GetFloat.
    if (it == _entries.end() || it->second.type != type) return nullptr;
    return &it->second;
}

const SaveStore::Entry* MemorySaveStore::Lookup(const std::string& key) const {
    auto it = _entries.find(key);
    return it == _entries.end() ? nullptr : &it->second;
}

int MemorySaveStore::GetInt(const std::string& key) const {
    const Entry* entry = Find(key, Type::Int);
    return entry ? entry->i : 0;
}

float MemorySaveStore::GetFloat(const std::string& key) const {
    const Entry* entry = Find(key, Type::Float);
    return entry ? entry->f : 0.f;
}

std::string MemorySaveStore::GetString(const std::string& key) const {
    const Entry* entry = Find(key, Type::Text);
    return entry ? entry->text : std::string();
}

void MemorySaveStore::SetInt(const std::string& key, int value) {
    Put(Entry{key, Type::Int, value, 0.f, {}});
}

void MemorySaveStore::SetFloat(const std::string& key, float value) {
    Put(Entry{key, Type::Float, 0, value, {}});
}

void MemorySaveStore::SetString(const std::string& key, const std::string& value) {
    Put(Entry{key, Type::Text, 0, 0.f, value});
}

bool MemorySaveStore::HasKey(const std::string& key) const {
    // True for a value of any type, so a key can exist while a typed get still returns its
    // default.
    return _entries.contains(key);
}

void MemorySaveStore::DeleteAll() {
    _entries.clear();
}

std::vector<SaveStore::Entry> MemorySaveStore::All() const {
    std::vector<Entry> all;
    all.reserve(_entries.size());
    // Walking the map yields the key order that SaveStore promises.
    for (const auto& [key, entry] : _entries) all.push_back(entry);
    return all;
}

void MemorySaveStore::Put(Entry entry) {
    // The map gets its own copy of the key, because entry is moved from in the next call and must
    // keep its key for All and Lookup.
    std::string key = entry.key;
    _entries.insert_or_assign(std::move(key), std::move(entry));
}

}  // namespace engine
