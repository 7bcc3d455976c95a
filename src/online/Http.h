#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/net/HttpClient.h"

namespace game {

class Http {
public:
    // Posts the form fields in their order and returns the reply body, whatever its status.
    // A transport failure, time-out or oversized reply throws engine::ActionError.
    static std::string Post(engine::HttpClient& client, const std::string& uri,
                            const std::vector<std::pair<std::string, std::string>>& pairs);
};

}  // namespace game
