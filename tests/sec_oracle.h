// Independent peers of the security tests: the openssl command line and
// Python's hashlib, hmac and base64, run as separate programs.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "oracle.h"

namespace tqtest {

inline std::string str(const Bytes &b) { return std::string(b.begin(), b.end()); }
inline Bytes bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }
inline Bytes bytes(const unsigned char *p, size_t n) { return Bytes(p, p + n); }

inline Bytes random_bytes(std::mt19937 &rng, size_t n) {
    Bytes b(n);
    for (auto &x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// DES-CBC with PKCS#7 padding by `openssl enc` (legacy provider).
inline Bytes openssl_des(bool encrypt, const uint8_t *key, const uint8_t *iv, const Bytes &data) {
    std::vector<std::string> argv = {"/usr/bin/openssl", "enc", "-des-cbc", "-provider", "legacy",
                                     "-provider", "default", "-K", hex(key, 8), "-iv", hex(iv, 8)};
    if (!encrypt) argv.push_back("-d");
    return bytes(run_program(argv, str(data)));
}

// Runs a Python program with data on standard input; its standard output.
inline std::string python(const std::string &code, const std::string &input = "") {
    return run_program({TQ_PYTHON, "-c", code}, input);
}

inline Bytes from_hex(const std::string &h) {
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return b;
}

}  // namespace tqtest
