// Quoted-printable decoding, mail line reading and subject encoding over
// arbitrary bytes. The first byte picks the code sets and the transfer; the
// rest is the text. Outputs must stay within the sizes the interface
// promises, and decoded lines must never grow.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tq/mail.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

constexpr int kCodeSets[] = {0, 3, 4, 5, 14, 23, 24, 65};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    // Bits 0 to 2 pick the source code set, bits 3 to 5 the mail code set and the top two bits the
    // transfer, where both 0 and 3 mean none. For example, 0x4A gives from 4, mail 3 and
    // quoted-printable.
    int from = kCodeSets[data[0] & 7];
    int mail = kCodeSets[(data[0] >> 3) & 7];
    int transfer = (data[0] >> 6) == 1 ? TQ_MAIL_TRANSFER_QUOTED_PRINTABLE
                   : (data[0] >> 6) == 2 ? TQ_MAIL_TRANSFER_BASE64 : 0;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    // The text may hold NUL bytes, so len is what the string functions see; getLine below reads
    // all the bytes.
    const size_t len = std::strlen(text.c_str());

    std::vector<char> decoded(len + 1, '\x7f');
    check(convertFromQuotedPrintable(decoded.data(), text.c_str()) == decoded.data());
    check(std::strlen(decoded.data()) <= len);

    // The extra last byte is a sentinel: it must still be 0x7f after the call, or the encoder
    // wrote past the promised size.
    std::vector<char> qp(TQ_MAIL_QP_SIZE(len) + 1, '\x7f');
    convertToQuotedPrintable(qp.data(), text.c_str());
    check(qp[TQ_MAIL_QP_SIZE(len)] == '\x7f');

    std::vector<char> subject(TQ_MAIL_SUBJECT_SIZE(len) + 1, '\x7f');
    if (convertSubjectForMail(subject.data(), text.c_str(), mail, from))
        check(std::strlen(subject.data()) < TQ_MAIL_SUBJECT_SIZE(len));
    check(subject[TQ_MAIL_SUBJECT_SIZE(len)] == '\x7f');
    if (convertSubjectToBase64(subject.data(), text.c_str(), "iso-2022-jp"))
        check(std::strlen(subject.data()) < TQ_MAIL_SUBJECT_SIZE(len));
    check(subject[TQ_MAIL_SUBJECT_SIZE(len)] == '\x7f');

    FILE *f = fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "rb");
    if (!f) return 0;
    // Gives 2 to 62, so even the smallest buffer has room for one byte and the terminator.
    int bufSize = 2 + (data[0] % 61);
    std::vector<char> buf(static_cast<size_t>(bufSize) + 1, '\x7f');
    for (int lines = 0; lines < 5000; ++lines) {
        long before = std::ftell(f);
        if (!getLine(buf.data(), bufSize, f, from, transfer, mail)) break;
        check(std::strlen(buf.data()) < static_cast<size_t>(bufSize));
        check(buf[static_cast<size_t>(bufSize)] == '\x7f');
        // Each line must consume input. With at most 4095 bytes in the file, the reading then ends
        // before the cap of 5000.
        check(std::ftell(f) > before);
    }
    std::fclose(f);
    return 0;
}
