/*
 * Encodes name and value pairs into a form body, byte by byte, so multi-byte UTF-8 characters
 * become several escapes.
 */
#include "platform/net/HttpClient.h"

namespace engine {

std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    auto append = [&out](const std::string& text) {
        // Unsigned, so that bytes from 0x80 up give a valid index into kHex: 0xC3 splits into 12
        // and 3 and becomes "%C3".
        for (unsigned char c : text) {
            bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '*' || c == '-' || c == '.' || c == '_';
            if (kept) {
                out += static_cast<char>(c);
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 0x0F];
            }
        }
    };
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += '&';
        append(fields[i].first);
        out += '=';
        append(fields[i].second);
    }
    return out;
}

}  // namespace engine
