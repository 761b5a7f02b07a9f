// Conversion hooks beside the codec wrappers: bring text from one code set
// into another before it is coded or after it was decoded.
#include "tq/convert.h"
#include "tq/mbstring.h"

extern "C" {

int Tq_xdr_clntsvr_convert(const char *src, char *dst, int fromId, int toId) noexcept {
    if (!src || !dst) return 0;
    int offset = 0;
    if (!mbvalidatestring(src, &offset, fromId)) return 0;
    convertStrExt(src, fromId, dst, toId);
    return 1;
}

int Tq_xdr_svrclnt_convert(const char *src, char *dst, int fromId, int toId) noexcept {
    if (!src || !dst) return 0;
    convertStrExt(src, fromId, dst, toId);
    return 1;
}

} // extern "C"
