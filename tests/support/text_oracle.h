// Text helpers shared by the code-set tests: hex forms of byte strings and
// glibc iconv as an independent converter.
#pragma once

#include <string>

std::string hexs(const std::string &bytes);
std::string unhex(const std::string &hex);

// Converts with glibc iconv; false when the input is not entirely one valid
// text of the source code set (or the pair is unknown).
bool iconv_convert(const char *to, const char *from, const std::string &in, std::string *out);

// The same, failing the current test when iconv refuses.
std::string iconv_or_fail(const char *to, const char *from, const std::string &in);
