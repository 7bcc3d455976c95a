#include "platform/core/Secrets.h"

#include <algorithm>

#include "platform/store/SaveStore.h"

namespace engine {

namespace {
// Shorter values are not searched for inside other texts: a one-digit value would hide every
// digit of a dump while protecting nothing.
constexpr std::size_t kMinRedactedLength = 4;
}  // namespace

Secrets::Secrets(SaveStore& prefs, std::vector<std::string> keys) : _keys(std::move(keys)) {
    for (const auto& e : prefs.All())
        if (IsSecretKey(e.key) && e.type == SaveStore::Type::Text) AlsoHide(e.text);
}

void Secrets::AlsoHide(std::string value) {
    if (value.size() < kMinRedactedLength) return;
    _values.push_back(std::move(value));
    // Longest first, so a value that contains another is hidden whole.
    std::sort(_values.begin(), _values.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

bool Secrets::IsSecretKey(const std::string& key) const {
    return std::find(_keys.begin(), _keys.end(), key) != _keys.end();
}

std::string Secrets::Redact(std::string text) const {
    static const std::string kHidden = "(hidden)";
    for (const auto& value : _values)
        for (auto at = text.find(value); at != std::string::npos; at = text.find(value, at + kHidden.size()))
            text.replace(at, value.size(), kHidden);
    return text;
}

std::string Secrets::Hidden(const std::string& value) {
    return "(hidden, " + std::to_string(value.size()) + " characters)";
}

}  // namespace engine
