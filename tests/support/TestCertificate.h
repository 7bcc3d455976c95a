#pragma once

#include <string>

namespace tests {

// A self-signed certificate for 127.0.0.1 and localhost with its key, made by the openssl tool
// into dir. The certificate file doubles as the CA file that trusts it.
class TestCertificate {
public:
    explicit TestCertificate(const std::string& dir);

    bool ok() const { return _ok; }
    const std::string& certFile() const { return _certFile; }
    const std::string& keyFile() const { return _keyFile; }

private:
    std::string _certFile;
    std::string _keyFile;
    bool _ok = false;
};

}  // namespace tests
