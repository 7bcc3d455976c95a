/*
 * Makes private codes and their hashes with OpenSSL and throws when it fails, so that no caller
 * goes on with a half-made value.
 */
#include "PrivateCode.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <stdexcept>

namespace backend {

namespace {
constexpr size_t kCodeBytes = 16;
}

std::string PrivateCode::Hash(const std::string& code) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(code.data(), code.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    // The length is passed because a digest may contain zero bytes, at which a C string would end.
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string PrivateCode::New() {
    unsigned char bytes[kCodeBytes];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for a private code");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string code;
    for (unsigned char b : bytes) {
        // High half first: 0x3F becomes "3f", so 16 bytes give 32 digits.
        code += kHex[b >> 4];
        code += kHex[b & 0x0F];
    }
    return code;
}

long long PrivateCode::NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace backend
