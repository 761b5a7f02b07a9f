// Real peers of the server: a libtirpc client in its own process and the
// system's rpcinfo, calling the server at its address directly (no binder).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "oracle.h"
#include "svc_harness.h"

using namespace svctest;

namespace {

const std::string kOracle = TQ_BINARY_DIR "/tests/oracle/svc_client_oracle";

void register_echo(RPCState *, SVCXPRT *udp, SVCXPRT *tcp) {
    for (SVCXPRT *x : {udp, tcp}) {
        tq_svc_reg(x, kProg, 2, echo_dispatch, nullptr);
        tq_svc_reg(x, kProg, 4, echo_dispatch, nullptr);
    }
}

std::string oracle(const std::string &net, uint16_t port, uint32_t vers, const std::string &calls) {
    return run_program({kOracle, net, std::to_string(port), std::to_string(kProg), std::to_string(vers)},
                       calls);
}

TEST(SvcPeer, LibtirpcClientOverTcpAndUdp) {
    ServerThread server(register_echo);
    ASSERT_TRUE(server.running());
    for (const char *net : {"tcp", "udp"}) {
        SCOPED_TRACE(net);
        uint16_t port = std::string(net) == "tcp" ? server.tcpPort : server.udpPort;
        // 8 RPC_PROGUNAVAIL is not reachable with the same program; 9 is
        // RPC_PROGVERSMISMATCH, 10 RPC_PROCUNAVAIL, 11 RPC_CANTDECODEARGS.
        EXPECT_EQ(oracle(net, port, 2, "1 5\n0 -\n2 1000\n1 -\n9 -\n"),
                  "ok 2005\nok 0\nok 1000\nerr 11 0 0\nerr 10 0 0\n");
        EXPECT_EQ(oracle(net, port, 4, "1 7\n"), "ok 4007\n");
        EXPECT_EQ(oracle(net, port, 3, "1 7\n"), "err 9 2 4\n");
    }
    // An argument far larger than one read, over several fragments.
    EXPECT_EQ(oracle("tcp", server.tcpPort, 2, "2 250000\n1 1\n"), "ok 250000\nok 2001\n");
}

TEST(SvcPeer, LibtirpcClientOfAnUnknownProgram) {
    ServerThread server(register_echo);
    std::string out = run_program({kOracle, "udp", std::to_string(server.udpPort),
                                   std::to_string(kUnknownProg), "1"},
                                  "1 1\n");
    EXPECT_EQ(out, "err 8 0 0\n");  // RPC_PROGUNAVAIL
}

std::string find_rpcinfo() {
    for (const char *p : {"/usr/sbin/rpcinfo", "/sbin/rpcinfo", "/usr/bin/rpcinfo"})
        if (access(p, X_OK) == 0) return p;
    return {};
}

// Runs a command; its standard output and error, and its exit code.
std::pair<std::string, int> run_shell(const std::string &command) {
    std::string out;
    FILE *f = popen((command + " 2>&1").c_str(), "r");
    if (f == nullptr) return {"", -1};
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    int status = pclose(f);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

std::string uaddr(uint16_t port) {
    return "127.0.0.1." + std::to_string(port >> 8) + "." + std::to_string(port & 0xff);
}

TEST(SvcPeer, RpcinfoPingsTheServer) {
    std::string rpcinfo = find_rpcinfo();
    if (rpcinfo.empty()) GTEST_SKIP() << "rpcinfo is not installed (package rpcbind)";
    ServerThread server(register_echo);
    ASSERT_TRUE(server.running());
    const std::string prog = std::to_string(kProg);
    for (const char *net : {"tcp", "udp"}) {
        SCOPED_TRACE(net);
        uint16_t port = std::string(net) == "tcp" ? server.tcpPort : server.udpPort;
        std::string base = rpcinfo + " -a " + uaddr(port) + " -T " + net + " " + prog + " ";
        auto [ok, okCode] = run_shell(base + "2");
        EXPECT_EQ(okCode, 0) << ok;
        EXPECT_EQ(ok, "program " + prog + " version 2 ready and waiting\n");
        auto [bad, badCode] = run_shell(base + "3");
        EXPECT_NE(badCode, 0);
        EXPECT_NE(bad.find("Program/version mismatch; low version = 2, high version = 4"),
                  std::string::npos)
            << bad;
    }
}

}  // namespace
