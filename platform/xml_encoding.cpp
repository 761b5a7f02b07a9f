// Reading and rewriting the encoding attribute of an XML declaration.
#include "tq/xml_encoding.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tq/codeset.h"
#include "tq/mbstring.h"

namespace {

constexpr size_t kPrefix = 80;   // the declaration lies within 79 bytes and a NUL
constexpr size_t kCharsetName = 32;

bool blank(unsigned char c) { return std::isspace(c) != 0; }

const char *skip_blanks(const char *p) {
    while (*p && blank(static_cast<unsigned char>(*p))) ++p;
    return p;
}

} // namespace

extern "C" {

void GetEncodingFromXMLDoc(const char *text, char *value) noexcept {
    if (!value) return;
    value[0] = '\0';
    if (!text) return;
    const char *p = text;
    if (static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBB &&
        static_cast<unsigned char>(p[2]) == 0xBF)
        p += 3;
    p = skip_blanks(p);
    if (mbstrnicmp(p, "<?xml", 5) != 0) return;
    p += 5;
    for (;;) {
        p = skip_blanks(p);
        if (p[0] == '?' && p[1] == '>') return;
        if (!std::isalpha(static_cast<unsigned char>(*p))) return;
        const char *name = p;
        while (std::isalpha(static_cast<unsigned char>(*p))) ++p;
        size_t nameLen = static_cast<size_t>(p - name);
        p = skip_blanks(p);
        if (*p != '=') return;
        p = skip_blanks(p + 1);
        char quote = *p;
        if (quote != '\'' && quote != '"') return;
        const char *start = p + 1;
        const char *end = std::strchr(start, quote);
        if (!end) return;
        size_t len = static_cast<size_t>(end - start);
        if (len > TQ_XML_ENCODING_MAX) return;
        p = end + 1;
        if (nameLen >= 8 && mbstrnicmp(name, "encoding", 8) == 0) {
            std::memcpy(value, start, len);
            value[len] = '\0';
            return;
        }
    }
}

void SetEncodingForXMLDoc(const char *text, int codeSet, char **result) noexcept {
    if (!result) return;
    *result = nullptr;
    if (!text) return;
    char prefix[kPrefix];
    mbstrlcpy(prefix, text, sizeof prefix);
    const char *decl = mbstrstr(prefix, "?xml version=");
    if (!decl) return;
    const char *attr = mbstrstr(decl, "encoding=");
    if (!attr) return;
    const char *open = attr + 9;
    // The value must be quoted with one kind of quote; an empty value is one.
    if (*open != '"') return;
    const char *close = mbstrchr(open + 1, '"');
    if (!close) return;
    const char *end = mbstrstr(close + 1, "?>");
    if (!end) return;
    end += 2;

    char charset[kCharsetName] = "";
    SetCharset(charset, codeSet);
    MapToWindowsCharsetName(charset);
    char attribute[kCharsetName + 16];
    int attrLen = std::snprintf(attribute, sizeof attribute, "encoding=\"%s\"", charset);
    if (attrLen < 0) return;

    size_t textLen = std::strlen(text);
    size_t head = static_cast<size_t>(attr - prefix);
    size_t middle = static_cast<size_t>(end - (close + 1));
    const char *rest = text + (end - prefix);
    while (*rest == ' ') ++rest;
    size_t restLen = textLen - static_cast<size_t>(rest - text);
    size_t total = head + static_cast<size_t>(attrLen) + middle + restLen + 1;
    auto *out = static_cast<char *>(std::calloc(total > textLen + kPrefix ? total : textLen + kPrefix, 1));
    if (!out) return;
    char *w = out;
    std::memcpy(w, text, head);
    w += head;
    std::memcpy(w, attribute, static_cast<size_t>(attrLen));
    w += attrLen;
    std::memcpy(w, text + (close + 1 - prefix), middle);
    w += middle;
    std::memcpy(w, rest, restLen);
    *result = out;
}

} // extern "C"
