/*
 * Talks to the PHP backend: each operation packs its arguments into a DataBlock, sends them
 * through Call and turns the reply into an int. Simple reads go through Read and leave their text
 * in sqlData; updates and the account deletion go through Confirmed, which demands an exact
 * confirmation text and leaves sqlData alone. Awake must run before an operation that uses apiUrl
 * or appIdUrl, since it fills them. The slot is shared, so a caller takes its text with getData
 * before the next stored reply replaces it.
 */
#include "online/connPHP.h"

#include "online/BrindleConstants.h"
#include "online/Http.h"
#include "platform/base/Errors.h"
#include "platform/base/Numbers.h"
#include "platform/core/Runtime.h"

namespace game {

namespace {
const std::string kApiPath = "/api.php";
const std::string kAppIdPath = "/IDs/ID.php";
const std::string kSuccess = "SUCCESS";
const std::string kTimestampSuccess = "Last Connection Update SUCCESS";
const std::string kNull = "null";
constexpr int kProbeTimeoutMs = 3000;

// Unwraps a reply whose text is about to be cut apart. A missing ResponseData throws here, whereas
// Store accepts it and marks the slot absent.
std::string Required(const API_Response& reply, const std::string& method) {
    if (!reply.ResponseData) throw engine::ActionError("Unreadable reply to " + method + ": no ResponseData");
    return *reply.ResponseData;
}
}  // namespace

void connPHP::Reflect(engine::TypeBuilder<connPHP>& b) {
    b.Field("apiUrl", &connPHP::apiUrl, engine::Access::CodeOwned)
        .Field("appIdUrl", &connPHP::appIdUrl, engine::Access::CodeOwned)
        // Right after a registration it holds the player's private code.
        .Field("sqlData", &connPHP::sqlData, engine::Access::CodeOwned)
        .Secret();
    // The score, gem and consent updates and DeleteAccount are not part of this table.
    b.Op("getAppId", &connPHP::getAppId)
        .Op("getDSEText", &connPHP::getDSEText)
        .Op("getAdCount", &connPHP::getAdCount)
        .Op("InsertUser", &connPHP::InsertUser)
        .Op("GetHighscores", &connPHP::GetHighscores)
        .Op("GetShowHighscore", &connPHP::GetShowHighscore)
        .Op("getIDbyName", &connPHP::getIDbyName)
        .Op("UpdateTimestamp", &connPHP::UpdateTimestamp);
}

std::string connPHP::BaseUrl() const {
    return runtime().Setting("backendUrl", TOLLIVAR_BACKEND_URL);
}

// The base address must come without a trailing slash, because "/Apps/" brings its own.
void connPHP::Awake() {
    const std::string root = BaseUrl() + "/Apps/" + BrindleConstants::GAME_NAME;
    apiUrl = root + kApiPath;
    appIdUrl = root + kAppIdPath;
}

// Only status 200 counts as connected; a 404 or 500 is reported like a missing connection.
bool connPHP::CheckConn(const std::string& url) {
    return runtime().http().GetStatus(url, kProbeTimeoutMs) == 200;
}

// A returned reply has merely been parsed: IsError is still for the caller to check. The probe is
// a request of its own, so an operation that gets through costs two.
std::optional<API_Response> connPHP::Call(const std::string& url, const std::string& method,
                                          const DataBlock& data) {
    if (!CheckConn(url)) {
        runtime().log().Write("Error, no conn");
        return std::nullopt;
    }
    const std::string body =
        Http::Post(runtime().http(), url, {{"api_method", method}, {"api_data", data.ToJson()}});
    auto reply = API_Response::Parse(body);
    if (!reply) throw engine::ActionError("Unreadable reply from " + url);
    return reply;
}

// The message is optional. Confirmed can log an empty reason when a reply has no error flag but
// lacks the confirmation.
void connPHP::LogReason(const API_Response& reply) {
    runtime().log().Write("Error, reason is: " + reply.ErrorMessage.value_or(""));
}

// Store runs only on success, so after -1 the slot still holds the text of an earlier read; check
// the result before using getData. A null logLine logs nothing on success.
int connPHP::Read(const std::string& url, const std::string& method, const DataBlock& data,
                  const char* logLine) {
    auto reply = Call(url, method, data);
    if (!reply) return -1;
    if (reply->IsError) {
        LogReason(*reply);
        return -1;
    }
    Store(reply->ResponseData);
    if (logLine) runtime().log().Write(logLine);
    return 1;
}

// An absent ResponseData compares unequal to the confirmation and therefore fails.
// UpdateTimestamp, for example, returns -1 on a bare "SUCCESS", because it waits for its own
// longer text.
int connPHP::Confirmed(const std::string& method, const DataBlock& data, const std::string& confirmation,
                       const std::string& logLine) {
    auto reply = Call(apiUrl, method, data);
    if (!reply) return -1;
    // Anything but the exact confirmation is a failure, an error flag with it included.
    if (reply->IsError || reply->ResponseData != confirmation) {
        LogReason(*reply);
        return -1;
    }
    runtime().log().Write(logLine);
    return 1;
}

int connPHP::getAppId(const std::string& os) {
    return Read(appIdUrl, "", {os, "", ""}, "Get App ID Success");
}

int connPHP::getDSEText(const std::string& dseUrl) {
    return Read(dseUrl, "", {"", "", ""}, "Get DSE Text Success");
}

int connPHP::getAdCount(const std::string& adcUrl) {
    return Read(adcUrl, "", {"", "", ""}, nullptr);
}

int connPHP::GetHighscores() {
    return Read(apiUrl, "getHighscores", {"", "", ""}, "Select success");
}

// Does not use Confirmed, because the reply text is data the caller needs and must reach the slot.
int connPHP::InsertUser(const std::string& usr) {
    auto reply = Call(apiUrl, "insertUser", {usr, "", ""});
    if (!reply) return -1;
    if (reply->IsError) {
        LogReason(*reply);
        return -1;
    }
    runtime().log().Write("Insert success");
    Store(reply->ResponseData);
    return 1;
}

// The position of the id differs by operation: val3 here, val2 for gems and the shown highscore,
// val1 for consent, timestamp and deletion.
int connPHP::UpdateHighscore(const std::string& usr, const std::string& hp, const std::string& id) {
    return Confirmed("updateHighscore", {usr, hp, id}, kSuccess, "Update success");
}

int connPHP::UpdateShowHighscore(const std::string& anz, const std::string& id) {
    return Confirmed("updateShowHighscore", {anz, id, ""}, kSuccess, "Update success");
}

int connPHP::UpdateGems(const std::string& gems, const std::string& id) {
    return Confirmed("updateGems", {gems, id, ""}, kSuccess, "Update success");
}

int connPHP::UpdateEndConsent(const std::string& id, const std::string& code) {
    return Confirmed("updateEndConsent", {id, code, ""}, kSuccess, "Update success");
}

int connPHP::UpdateStartConsent(const std::string& id, const std::string& code) {
    return Confirmed("updateStartConsent", {id, code, ""}, kSuccess, "Update success");
}

int connPHP::UpdateTimestamp(const std::string& id) {
    return Confirmed("updateTimestamp", {id, "", ""}, kTimestampSuccess, kTimestampSuccess);
}

int connPHP::DeleteAccount(const std::string& id, const std::string& code) {
    return Confirmed("deleteAccount", {id, code, ""}, kSuccess, "Delete success");
}

// A "null" text also returns 1 but leaves the slot untouched, so 1 alone does not mean that new
// data was stored.
int connPHP::GetShowHighscore(const std::string& name) {
    auto reply = Call(apiUrl, "getShowHighscore", {name, "", ""});
    if (!reply) return -1;
    if (reply->IsError) {
        LogReason(*reply);
        return -1;
    }
    const std::string data = Required(*reply, "getShowHighscore");
    if (data != kNull) {
        if (data.size() < 13) throw engine::ActionError("Unreadable reply to getShowHighscore: too short");
        // Keeps the single character at index 12, hence the minimum of 13: "abcdefghijkl7xy"
        // stores "7".
        Store(data.substr(12, 1));
    }
    runtime().log().Write("Select success");
    return 1;
}

// Returns the id itself on success, not 1. An error reply and a "null" text both give -2, while a
// failed probe gives -1.
int connPHP::getIDbyName(const std::string& usr) {
    auto reply = Call(apiUrl, "getIDbyName", {usr, "", ""});
    if (!reply) return -1;
    if (reply->IsError) {
        LogReason(*reply);
        return -2;
    }
    const std::string data = Required(*reply, "getIDbyName");
    if (data == kNull) {
        runtime().log().Write("Select success");
        return -2;
    }
    // The id sits between 7 leading and 2 trailing characters.
    if (data.size() < 10) throw engine::ActionError("Unreadable reply to getIDbyName: too short");
    // The 9 is the 7 leading plus 2 trailing characters: a text of 12 yields the 3 characters at
    // indexes 7 to 9, and the minimum of 10 leaves one.
    const std::string digits = data.substr(7, data.size() - 9);
    int id = 0;
    // Text that does not convert ends the action instead of passing as id 0.
    if (!engine::IntFromText(digits, id))
        throw engine::ActionError("Unreadable reply to getIDbyName: id \"" + digits + "\"");
    runtime().log().Write("Select success");
    return id;
}

}  // namespace game
