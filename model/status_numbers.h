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
    // No command text was given to run.
    kMsgNoCommand = 117,
    // Data could not be decompressed (or was not of the compressed form).
    kMsgDecompressFailed = 160,
    // A call that reads several entries was given no list for their flags.
    kMsgNoExistenceList = 292,
    // Memory ran out (the result of the deep copies).
    kMsgNoMemory = 300,
    // A large object can only be read into a buffer locator.
    kMsgLocatorNotBuffer = 8700,
    // A note whose text the host builds and extends in place; the catalog
    // is never asked for it.
    kMsgHostText = 8914,
    // The host's service table has an interface version the library does
    // not support (or no table was accepted).
    kMsgInterfaceVersion = 9756,
    // A host service procedure failed, or refused a call.
    kMsgHostFailure = 9905,
};

// The numbers the catalog is asked for.
inline constexpr unsigned kFirstCatalogNumber = 1;
inline constexpr unsigned kLastCatalogNumber = 9999;

}  // namespace tq::status

#endif
