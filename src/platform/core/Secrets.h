#pragma once

#include <string>
#include <vector>

namespace engine {

class SaveStore;

// What must not show in a dump, a failure message or the state hash: saved values under the keys
// a front end names (the engine does not know the game's keys) and reflected fields marked secret.
// A secret value also stays hidden inside other texts that show it, such as a label.
class Secrets {
public:
    Secrets() = default;
    // Reads the current values of the secret keys from the store.
    Secrets(SaveStore& prefs, std::vector<std::string> keys);

    // One more value to hide inside texts (one that differs from run to run while the play does
    // not, such as the address of a server started for the run).
    void AlsoHide(std::string value);

    bool IsSecretKey(const std::string& key) const;
    // The text with every secret value in it replaced by "(hidden)".
    std::string Redact(std::string text) const;
    // How a secret value itself is shown: its length only.
    static std::string Hidden(const std::string& value);

private:
    std::vector<std::string> _keys;
    std::vector<std::string> _values;
};

}  // namespace engine
