#pragma once

#include <string>

namespace backend {

class BackendStore;

// The game's backend methods: takes the two form fields of a post, answers the JSON reply
// {"IsError":..,"ErrorMessage":..,"ResponseData":..}.
class BackendApi {
public:
    explicit BackendApi(BackendStore& store) : _store(store) {}

    // The API endpoint: one of the named methods.
    std::string Call(const std::string& method, const std::string& apiData);
    // The app-id endpoint: val1 is the platform code.
    std::string AppId(const std::string& apiData) const;
    static std::string Success(const std::string& data);
    static std::string Failure(const std::string& message);

private:
    BackendStore& _store;
};

}  // namespace backend
