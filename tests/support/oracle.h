// Running the separate oracle programs (rpcgen + libtirpc) from tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct OracleResult {
    uint32_t status;        // 0 ok, 1 unknown type, 2 decode failed, 3 trailing, 4 encode failed
    Bytes bytes;            // the oracle's re-encoding
};

// Sends (type, bytes) pairs to the wire oracle in one run and returns its
// answers in order.
std::vector<OracleResult> run_wire_oracle(const std::vector<std::pair<std::string, Bytes>> &items);

// Runs a program with the given standard input; returns its standard output.
// Fails the current test when it cannot run or exits non-zero.
std::string run_program(const std::vector<std::string> &argv, const std::string &input);

std::string hex(const uint8_t *p, size_t n);
inline std::string hex(const Bytes &b) { return hex(b.data(), b.size()); }
