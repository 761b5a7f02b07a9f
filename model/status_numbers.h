// Message types and message numbers of status entries, by name.
#ifndef TQ_MODEL_STATUS_NUMBERS_H
#define TQ_MODEL_STATUS_NUMBERS_H

#include "tq/gen/status.h"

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
    // No command text was given to run.
    kMsgNoCommand = TQ_MSG_NO_COMMAND,
    // A merge ran out of memory and lost the entries of one list.
    kMsgMergeLostEntries = 154,
    // Data could not be decompressed (or was not of the compressed form).
    kMsgDecompressFailed = TQ_MSG_DECOMPRESS_FAILED,
    // A call that reads several entries was given no list for their flags.
    kMsgNoExistenceList = TQ_MSG_NO_EXISTENCE_LIST,
    // Memory ran out (the result of the deep copies).
    kMsgNoMemory = TQ_MSG_NO_MEMORY,
    // A large object can only be read into a buffer locator.
    kMsgLocatorNotBuffer = TQ_MSG_LOCATOR_NOT_BUFFER,
    // A note whose text the host builds and extends in place; the catalog
    // is never asked for it.
    kMsgHostText = 8914,
    // The host's service table has an interface version the library does
    // not support (or no table was accepted).
    kMsgInterfaceVersion = TQ_MSG_INTERFACE_VERSION,
    // A host service procedure failed, or refused a call.
    kMsgHostFailure = TQ_MSG_HOST_FAILURE,
};

// The numbers the catalog is asked for.
inline constexpr unsigned kFirstCatalogNumber = 1;
inline constexpr unsigned kLastCatalogNumber = 9999;

}  // namespace tq::status

#endif
