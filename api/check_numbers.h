// Message numbers of the argument checks of the definition, user and
// workflow-internal calls.
#ifndef TQ_API_CHECK_NUMBERS_H
#define TQ_API_CHECK_NUMBERS_H

namespace tq::api {

inline constexpr int kMsgNothingToChange = 54;  // a change call changes nothing (warning)
inline constexpr int kMsgNoListOut = 105;       // a list call was given no list to fill
inline constexpr int kMsgBadDataType = 110;     // a field's data type out of range
inline constexpr int kMsgDefaultNotAllowed = 111;  // a default value where the type takes none
inline constexpr int kMsgBadFieldOption = 118;  // a field option other than 1 to 4
inline constexpr int kMsgBadCreateMode = 119;   // a create mode other than 1 or 2
inline constexpr int kMsgDefaultWrongType = 166;  // a default value of another type
inline constexpr int kMsgNoFieldId = 178;       // no place for the new field's id
inline constexpr int kMsgTooLong = 180;         // a value or name too long for its member
inline constexpr int kMsgBadListType = 235;     // a user list kind above 2

}  // namespace tq::api

#endif
