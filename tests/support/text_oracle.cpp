/*
 * Turns byte strings into hex and back, and converts text between code sets through iconv with a
 * yes or no answer.
 */
#include "text_oracle.h"

#include <iconv.h>

#include <gtest/gtest.h>

#include "oracle.h"

std::string hexs(const std::string &bytes) {
    return hex(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

std::string unhex(const std::string &h) {
    std::string out;
    // Takes whole pairs only, so "abc" gives the single byte 0xab.
    for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

bool iconv_convert(const char *to, const char *from, const std::string &in, std::string *out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string buf(in.size() * 8 + 16, '\0');
    char *ip = const_cast<char *>(in.data()), *op = buf.data();
    size_t il = in.size(), ol = buf.size();
    // Success needs all input consumed; the second call, with null input, then writes any closing
    // shift sequence a stateful code set needs, so it must precede measuring op.
    bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0 &&
              iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (ok && out) out->assign(buf.data(), static_cast<size_t>(op - buf.data()));
    return ok;
}

std::string iconv_or_fail(const char *to, const char *from, const std::string &in) {
    std::string out;
    EXPECT_TRUE(iconv_convert(to, from, in, &out)) << from << " -> " << to << " " << hexs(in);
    return out;
}
