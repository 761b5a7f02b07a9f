// Code-set records and character measurement shared by the text functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/codeset_ids.h"

namespace tq::cs {

// Record flags.
inline constexpr uint8_t kFlagUnicode = 0x01;
inline constexpr uint8_t kFlagCombining = 0x02;
inline constexpr uint8_t kFlagJapanese = 0x04;
inline constexpr uint8_t kFlagChinese = 0x08;
inline constexpr uint8_t kFlagKorean = 0x10;
inline constexpr uint8_t kFlagCyrillic = 0x20;
inline constexpr uint8_t kFlagStateful = 0x40;
inline constexpr uint8_t kFlagNoConvert = 0x80;

// Byte classes.
inline constexpr uint8_t kClassSafe = 0x01;   // never part of a multibyte character
inline constexpr uint8_t kClassSingle = 0x04; // a character by itself
inline constexpr uint8_t kClassLead = 0x08;   // lead byte of a multibyte character

// A set of byte values.
struct ByteSet {
    std::array<uint64_t, 4> w{};
    constexpr bool has(uint8_t b) const { return (w[b >> 6] >> (b & 63)) & 1; }
};

constexpr ByteSet bytes(unsigned lo, unsigned hi) {
    ByteSet s;
    for (unsigned b = lo; b <= hi; ++b) s.w[b >> 6] |= uint64_t{1} << (b & 63);
    return s;
}
constexpr ByteSet operator|(ByteSet a, ByteSet b) {
    for (int i = 0; i < 4; ++i) a.w[i] |= b.w[i];
    return a;
}

// A lead byte that opens a character of fixed length other than two bytes
// (the single-shift forms of the EUC code sets).
struct ShiftForm {
    uint8_t lead = 0;
    uint8_t length = 0;
    ByteSet second; // the byte after the lead
    ByteSet rest;   // every byte after that
};

// How the characters of a code set are measured.
struct CharRule {
    bool utf8 = false;   // base character with its combining marks
    ByteSet single;      // bytes that are a character by themselves
    ByteSet lead;        // first bytes of a two-byte character
    ByteSet trail;       // second bytes of a two-byte character
    std::array<ShiftForm, 2> shifts{};
    uint8_t shiftCount = 0;
};

struct CodeSetRecord {
    const CharRule *rule;
    uint8_t maxLength;   // 1: single-byte; 0: stateful and UTF-16 forms
    uint8_t flags;
    const char *icuName; // null when the code set is not convertible
    const std::array<uint8_t, 256> *classes;
};

// True for the identifiers 0 to 65.
constexpr bool valid_id(int id) { return id >= 0 && id < kCodeSetCount; }

// The record of an identifier; identifiers outside 0 to 65 get record 0.
const CodeSetRecord &record(int id);

// Initialises the process code set from the locale if nothing has yet.
void ensure_init();
// The process code set and its record (initialising first).
int process_id();
const CodeSetRecord &process_record();

// Length of the character at p with `avail` bytes available: 0 at NUL, for a
// null pointer or nothing available, -1 when invalid, else its byte length
// (a valid lead byte with one byte available counts as the whole character).
int char_len(const CodeSetRecord &rec, const char *p, size_t avail);

// Length of a UTF-8 sequence by its lead byte (the continuation bytes that
// are available are checked); -1 when invalid.
int simple_utf8_len(const char *p, size_t avail);

struct Count {
    size_t bytes = 0;
    size_t chars = 0;
};

// Counts whole characters from the start of s until NUL, maxBytes bytes or
// maxChars characters; a partial or invalid character ends the count.
Count count(const CodeSetRecord &rec, const char *s, size_t maxBytes, size_t maxChars);
// The UTF-8 counter: a base code point and its combining marks are one character.
Count utf8_count(const char *s, size_t maxBytes, size_t maxChars);

inline constexpr size_t kNoLimit = static_cast<size_t>(-1);

} // namespace tq::cs
