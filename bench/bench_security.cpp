// Data encryption with its tag, and verified decryption, of 64 KiB blocks
// (bench/run_security_bench.sh sets them against openssl speed).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "tq/security.h"

namespace {

constexpr uint32_t kBlock = 64 * 1024;

struct Fixture {
    unsigned char dataKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EncryptKeyData key{dataKey, 16, {8, 7, 6, 5, 4, 3, 2, 1}, TQ_DATA_ALG_DES};
    std::vector<unsigned char> data = std::vector<unsigned char>(kBlock, 0x5a);
};

void encrypt_64k(benchmark::State &state) {
    Fixture f;
    for (auto _ : state) {
        unsigned char *out = nullptr;
        int outLength = 0;
        if (STAT_EncryptData(nullptr, &f.key, f.data.data(), kBlock, &out, &outLength) != 0)
            state.SkipWithError("encryption failed");
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}

void decrypt_64k(benchmark::State &state) {
    Fixture f;
    unsigned char *block = nullptr;
    int blockLength = 0;
    STAT_EncryptData(nullptr, &f.key, f.data.data(), kBlock, &block, &blockLength);
    for (auto _ : state) {
        unsigned char *out = nullptr;
        uint32_t outLength = 0;
        if (STAT_DecryptData(nullptr, &f.key, block, static_cast<uint32_t>(blockLength), &out, &outLength) != 0)
            state.SkipWithError("decryption failed");
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    std::free(block);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}

}  // namespace

BENCHMARK(encrypt_64k)->Name("EncryptData_64KiB");
BENCHMARK(decrypt_64k)->Name("DecryptData_64KiB");
BENCHMARK_MAIN();
