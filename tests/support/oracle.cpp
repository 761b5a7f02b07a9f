/*
 * Runs helper programs as child processes and trades bytes with them through temporary files.
 * run_wire_oracle packs its items into one input of big-endian lengths and raw bytes, hands it to
 * run_program, and cuts the output back into results. Failures are recorded against the current
 * gtest test.
 */
#include "oracle.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {
void put_u32(std::string &s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
}
uint32_t get_u32(const std::string &s, size_t &at) {
    uint32_t v = 0;
    // The cast to uint8_t keeps a byte of 0x80 or more from sign-extending over the higher bits;
    // bytes 00 00 01 02 give 258.
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(s.at(at++));
    return v;
}
}  // namespace

std::string run_program(const std::vector<std::string> &argv, const std::string &input) {
    char inName[] = "/tmp/tq_oracle_in_XXXXXX";
    char outName[] = "/tmp/tq_oracle_out_XXXXXX";
    int in = mkstemp(inName), out = mkstemp(outName);
    if (in < 0 || out < 0) {
        ADD_FAILURE() << "cannot make temporary files";
        return {};
    }
    if (write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size())) ADD_FAILURE() << "short write";
    // The child's descriptor shares this file offset, so without the rewind it would start reading
    // at the end of the input.
    lseek(in, 0, SEEK_SET);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in, 0);
        dup2(out, 1);
        std::vector<char *> args;
        for (auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent, and 127 is reported as a failure below.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(in);
    std::ifstream f(outName, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    close(out);
    unlink(inName);
    unlink(outName);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ADD_FAILURE() << argv[0] << " failed, status " << status;
    return ss.str();
}

std::vector<OracleResult> run_wire_oracle(const std::vector<std::pair<std::string, Bytes>> &items) {
    std::string input;
    for (auto &[name, bytes] : items) {
        put_u32(input, static_cast<uint32_t>(name.size()));
        input += name;
        put_u32(input, static_cast<uint32_t>(bytes.size()));
        input.append(bytes.begin(), bytes.end());
    }
    std::string out = run_program({TQ_BINARY_DIR "/tests/oracle/tq_wire_oracle"}, input);
    std::vector<OracleResult> results;
    size_t at = 0;
    // Two four-byte words, status and length, precede the bytes of an answer, so empty output
    // gives no results.
    while (at + 8 <= out.size()) {
        OracleResult r;
        r.status = get_u32(out, at);
        uint32_t n = get_u32(out, at);
        r.bytes.assign(out.begin() + at, out.begin() + at + n);
        at += n;
        results.push_back(std::move(r));
    }
    return results;
}

std::string hex(const uint8_t *p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s.push_back(digits[p[i] >> 4]);
        s.push_back(digits[p[i] & 15]);
    }
    return s;
}
