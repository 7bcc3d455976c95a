#pragma once

#include <string>

namespace backend {

// A player's private code: issued once from the system's cryptographic random source, stored only
// as its SHA-256 hash, so that a stolen database gives no way to act for a player.
class PrivateCode {
public:
    // 32 hex digits.
    static std::string New();
    // The raw 32-byte digest.
    static std::string Hash(const std::string& code);
    static long long NowSeconds();
};

}  // namespace backend
