#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/store/SaveStore.h"

namespace game {

// The browser build's save store: the SQLite store on the page's file system, whose folder the
// page keeps in IndexedDB. The folder is copied there after every checkpoint, at the end of a
// frame that changed something, and when the page is hidden or closed (Save), so a closed tab
// loses no progress.
class WebSaveStore : public engine::SaveStore {
public:
    explicit WebSaveStore(std::unique_ptr<engine::SaveStore> inner) : _inner(std::move(inner)) {}

    int GetInt(const std::string& key) const override { return _inner->GetInt(key); }
    float GetFloat(const std::string& key) const override { return _inner->GetFloat(key); }
    std::string GetString(const std::string& key) const override { return _inner->GetString(key); }
    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value) override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) const override { return _inner->HasKey(key); }
    void DeleteAll() override;
    std::vector<Entry> All() const override { return _inner->All(); }
    void Checkpoint() override;

    // Once a frame: copies the folder to IndexedDB if a set changed it.
    void EndFrame();
    // Page hidden or closing: every change into the file, then the file into IndexedDB.
    void Save() { Checkpoint(); }

private:
    std::unique_ptr<engine::SaveStore> _inner;
    bool _changed = false;
};

}  // namespace game
