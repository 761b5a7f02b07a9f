// Reads arbitrary bytes as the input of a record stream. The first bytes
// set up the stream: the size of each read the connection hands out, the
// receive buffer size and the largest record; the next ones are a script of
// reads (units, bytes, inline spans, record skips, end checks) run against
// the rest. No read may claim more bytes than the connection gave, nor go
// past the end of the current record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "tq/xdr.h"
#include "tq/xdr_rec.h"

namespace {

using fuzzsupport::check;

struct Input {
    const uint8_t *data;
    size_t size;
    size_t at;
    size_t chunk;
    size_t handedOut;
};

int read_input(void *handle, char *bytes, int count) {
    auto *in = static_cast<Input *>(handle);
    size_t n = in->size - in->at;
    if (n > static_cast<size_t>(count)) n = static_cast<size_t>(count);
    if (n > in->chunk) n = in->chunk;
    if (n == 0) return -1;
    std::memcpy(bytes, in->data + in->at, n);
    in->at += n;
    in->handedOut += n;
    return static_cast<int>(n);
}

int write_nothing(void *, char *, int count) { return count; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    Input in{data, size, 0, static_cast<size_t>(data[0] % 32) + 1, 0};
    unsigned recvSize = 4u * (data[1] % 64);  // 0 and small sizes are adjusted
    uint32_t maxRecord = data[2] % 8 == 0 ? 0 : 16u << (data[2] % 16);
    size_t scriptLength = data[3] % 16;
    in.at = 4;
    if (size - in.at < scriptLength) return 0;
    const uint8_t *script = data + in.at;
    in.at += scriptLength;
    const size_t streamStart = in.at;

    XDR x;
    if (!slxdrrec_create(nullptr, &x, 0, recvSize, &in, read_input, write_nothing)) return 0;
    slxdrrec_set_max_record(&x, maxRecord);
    x.mode = XDR_DECODE;
    std::vector<char> buffer(4096);
    // The script repeats until the input is used up or a read fails.
    for (size_t step = 0; step < 4096; ++step) {
        uint8_t op = scriptLength ? script[step % scriptLength] : static_cast<uint8_t>(step);
        bool ok = true;
        switch (op % 8) {
        case 0: ok = xdrrec_skiprecord(&x) != 0; break;
        case 1: {
            int32_t v;
            ok = x.ops->getint32(&x, &v) != 0;
            break;
        }
        case 2: {
            long v;
            ok = x.ops->getlong(&x, &v) != 0;
            break;
        }
        case 3: {
            unsigned n = (op >> 3) * 13u;
            ok = x.ops->getbytes(&x, buffer.data(), n) != 0;
            break;
        }
        case 4: {
            unsigned n = (op >> 3) * 97u;
            int got = xdrrec_readbytes(&x, buffer.data(), n);
            check(got >= -1 && got <= static_cast<int>(n));
            ok = got >= 0;
            break;
        }
        case 5: {
            unsigned n = 4u * (op >> 3);
            int32_t *span = x.ops->inline_(&x, n);
            if (span) check(reinterpret_cast<uintptr_t>(span) % 4 == 0);
            break;
        }
        case 6: ok = xdrrec_eof(&x) == 0; break;
        default: {
            char *text = nullptr;
            ok = tq_xdr_string(&x, &text, 1u << (op >> 3)) != 0;
            x.mode = XDR_FREE;
            tq_xdr_string(&x, &text, 1u << (op >> 3));
            x.mode = XDR_DECODE;
            break;
        }
        }
        check(in.handedOut == in.at - streamStart && in.at <= size);
        if (!ok && in.at == size) break;
    }
    x.ops->destroy(&x);
    return 0;
}
