#pragma once

#include <string>

#include "platform/store/SaveStore.h"

namespace game {

// A saved key as a script's "prefs set" and a replay's "store" line write it: its type's word
// (int, float or text), the key and the value, read by the value rules of content. False with
// the reason.
bool SavedEntryFromWords(const std::string& type, const std::string& key, const std::string& value,
                         engine::SaveStore::Entry& out, std::string& error);
// The word of a saved type, as SavedEntryFromWords reads it back.
const char* SavedTypeWord(engine::SaveStore::Type type);

}  // namespace game
