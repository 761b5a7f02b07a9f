// The code-set identifiers by name. Identifiers without a name of their own
// (32, 35 to 39, 43 to 63) use the default record.
#pragma once

namespace tq::cs {

enum CodeSetId : int {
    kWindows1252 = 0, // also the default record
    kLatin1 = 1,      // ISO-8859-1 (default record)
    kLatin9 = 2,      // ISO-8859-15 (default record)
    kJis = 3,         // ISO-2022-JP
    kEucJp = 4,
    kShiftJis = 5,
    kJapaneseReserved = 6, // default record; its mail text travels as JIS
    kGb2312 = 7,
    kEucCn = 8,
    kBig5 = 9,
    kEucTw = 10,
    kKsc5601_1987 = 11,
    kKsc5601_1992 = 12,
    kEucKr = 13,
    kIso8859_2 = 14,
    kIso8859_3 = 15,
    kIso8859_4 = 16,
    kIso8859_5 = 17,
    kIso8859_6 = 18,
    kIso8859_7 = 19,
    kIso8859_8 = 20,
    kIso8859_9 = 21,
    kIso8859_10 = 22,
    kWindows1250 = 23,
    kWindows1251 = 24,
    kWindows1253 = 25,
    kWindows1254 = 26,
    kWindows1255 = 27,
    kWindows1256 = 28,
    kWindows1257 = 29,
    kWindows1258 = 30,
    kIso8859_11 = 31,
    kIso8859_13 = 33,
    kIso8859_14 = 34,
    kWindows874 = 40,
    kIso2022Cn = 41,
    kIso2022Kr = 42,
    kUtf16 = 64,
    kUtf8 = 65,
};

// Identifiers run from 0 to kCodeSetCount - 1.
inline constexpr int kCodeSetCount = 66;

} // namespace tq::cs
