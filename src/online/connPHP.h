#pragma once

#include <optional>
#include <string>

#include "online/API_Response.h"
#include "online/DataBlock.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace game {

// The game's only client of its backend. Every call probes the endpoint, posts the form and
// answers with a result code: 1 success, -1 no connection or failure, -2 (getIDbyName) no such
// user; text the caller needs next is left in the one last-data slot.
class connPHP : public engine::Component {
public:
    static constexpr const char* TypeName = "connPHP";
    static void Reflect(engine::TypeBuilder<connPHP>& b);

    void Awake() override;

    int getAppId(const std::string& os);
    int getDSEText(const std::string& dseUrl);
    int getAdCount(const std::string& adcUrl);
    int InsertUser(const std::string& usr);
    int GetHighscores();
    int UpdateHighscore(const std::string& usr, const std::string& hp, const std::string& id);
    int UpdateShowHighscore(const std::string& anz, const std::string& id);
    int UpdateGems(const std::string& gems, const std::string& id);
    int UpdateEndConsent(const std::string& id, const std::string& code);
    int UpdateStartConsent(const std::string& id, const std::string& code);
    int GetShowHighscore(const std::string& name);
    int getIDbyName(const std::string& usr);
    int UpdateTimestamp(const std::string& id);
    int DeleteAccount(const std::string& id, const std::string& code);

    std::optional<std::string> getData() const {
        return _hasData ? std::optional<std::string>(sqlData) : std::nullopt;
    }
    bool CheckConn(const std::string& url);

    std::string apiUrl;
    std::string appIdUrl;
    std::string sqlData;  // meaningful once a read has filled it

private:
    // Probe, form, post, reply. nullopt: the probe failed ("Error, no conn" is logged). An
    // unreadable reply or a failed post ends the calling action (engine::ActionError).
    std::optional<API_Response> Call(const std::string& url, const std::string& method,
                                     const DataBlock& data);
    int Read(const std::string& url, const std::string& method, const DataBlock& data, const char* logLine);
    int Confirmed(const std::string& method, const DataBlock& data, const std::string& confirmation,
                  const std::string& logLine);
    void LogReason(const API_Response& reply);
    // A successful read without ResponseData leaves the slot absent.
    void Store(const std::optional<std::string>& value) {
        sqlData = value.value_or("");
        _hasData = value.has_value();
    }
    std::string BaseUrl() const;

    bool _hasData = false;
};

}  // namespace game
