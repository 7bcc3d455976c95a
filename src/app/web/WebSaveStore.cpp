#include "app/web/WebSaveStore.h"

#include <emscripten.h>

namespace game {

namespace {

// The page's copy to IndexedDB (web/pre.js); one runs at a time and the page queues the next.
// Nothing without a page (Node).
EM_JS(void, TollivarSyncSaveFolder, (), {
    if (Module.tollivarSyncSaves) Module.tollivarSyncSaves();
});

}  // namespace

void WebSaveStore::SetInt(const std::string& key, int value) {
    _inner->SetInt(key, value);
    _changed = true;
}

void WebSaveStore::SetFloat(const std::string& key, float value) {
    _inner->SetFloat(key, value);
    _changed = true;
}

void WebSaveStore::SetString(const std::string& key, const std::string& value) {
    _inner->SetString(key, value);
    _changed = true;
}

void WebSaveStore::DeleteAll() {
    _inner->DeleteAll();
    _changed = true;
}

void WebSaveStore::Checkpoint() {
    _inner->Checkpoint();
    _changed = false;
    TollivarSyncSaveFolder();
}

void WebSaveStore::EndFrame() {
    if (!_changed) return;
    _changed = false;
    TollivarSyncSaveFolder();
}

}  // namespace game
