// Message types and message numbers of status entries, by name.
#ifndef TQ_MODEL_STATUS_NUMBERS_H
#define TQ_MODEL_STATUS_NUMBERS_H

namespace tq::status {

// Message types; a graver message has a greater type, and every type from
// kError on is an error.
enum MessageType : unsigned {
    kNote = 0,
    kWarning = 1,
    kError = 2,
    kFatalError = 3,
};

// What the add functions return in place of the first entry's type.
inline constexpr unsigned kResultNoList = kError;
inline constexpr unsigned kResultNoMemory = kFatalError;

// Message numbers.
enum MessageNumber : int {
    // The catalog's text for a number it has no text of.
    kMsgNotInCatalog = 1,
    // A merge ran out of memory and lost the entries of one list.
    kMsgMergeLostEntries = 154,
    // Memory ran out (the result of the deep copies).
    kMsgNoMemory = 300,
    // A note whose text the host builds and extends in place; the catalog
    // is never asked for it.
    kMsgHostText = 8914,
};

// The numbers the catalog is asked for.
inline constexpr unsigned kFirstCatalogNumber = 1;
inline constexpr unsigned kLastCatalogNumber = 9999;

}  // namespace tq::status

#endif
