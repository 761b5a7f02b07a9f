// Texts of client statuses, authentication reasons and creation failures,
// composed into the state's 512-character error buffer or handed to its
// print hook.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string.h>

#include "rpc/rpcb_internal.h"
#include "tq/clnt_create.h"
#include "tq/netconfig.h"
#include "tq/rpcstate.h"

namespace {

// Turns call statuses, authentication reasons and creation failures into readable text. The
// sperror and spcreateerror functions compose a line in one buffer kept by the state, so each new
// text overwrites the one returned before. The perror, perrno and pcreateerror functions get their
// text from the matching function and pass it to the state's print hook, doing nothing when no
// hook is set. Detail words are read according to the status, since the same storage holds errno
// values, versions or an authentication reason.
constexpr size_t kErrorTextSize = 512;

// Indexed by the status value, so the order is fixed and a status without a text needs a null
// entry to keep the later ones in place.
constexpr const char *kStatusTexts[] = {
    "RPC: Success",                             // 0
    "RPC: Can't encode arguments",              // 1
    "RPC: Can't decode result",                 // 2
    "RPC: Unable to send",                      // 3
    "RPC: Unable to receive",                   // 4
    "RPC: Timed out",                           // 5
    "RPC: Incompatible versions of RPC",        // 6
    "RPC: Authentication error",                // 7
    "RPC: Program unavailable",                 // 8
    "RPC: Program/version mismatch",            // 9
    "RPC: Procedure unavailable",               // 10
    "RPC: Server can't decode arguments",       // 11
    "RPC: Remote system error",                 // 12
    "RPC: Unknown host",                        // 13
    "RPC: Rpcbind failure",                     // 14
    "RPC: Program not registered",              // 15
    "RPC: Failed (unspecified error)",          // 16
    "RPC: Unknown protocol",                    // 17
    nullptr,                                    // 18: no text of its own
    "RPC: Remote server address unknown",       // 19
    "RPC: Miscellaneous tli error",             // 20
    "RPC: Broadcast not supported",             // 21
    "RPC: Name to address translation failed",  // 22
};
constexpr const char *kUnknownStatus = "RPC: (unknown error code)";

constexpr const char *kAuthTexts[] = {
    "Authentication OK",                             // 0
    "Invalid client credential",                     // 1
    "Server rejected credential",                    // 2
    "Invalid client verifier",                       // 3
    "Server rejected verifier",                      // 4
    "Client credential too weak",                    // 5
    "Invalid server verifier",                       // 6
    "Failed (unspecified error)",                    // 7
    "Kerberos generic error",                        // 8
    "Time of credential expired",                    // 9
    "Something wrong with kerberos ticket file",     // 10
    "Could not decode authenticator",                // 11
    "Incorrect network address in kerberos ticket",  // 12
};
constexpr const char *kUnknownAuth = "Unknown authentication error";

// Taken from the tables themselves, so the range checks follow when an entry is added at the end.
constexpr int kStatusCount = static_cast<int>(sizeof kStatusTexts / sizeof kStatusTexts[0]);
constexpr int kAuthCount = static_cast<int>(sizeof kAuthTexts / sizeof kAuthTexts[0]);

// Never returns null: -1, 23 and the null entry 18 all give the unknown-status text, so the result
// can go straight to a %s.
const char *status_text(int status) {
    if (status < 0 || status >= kStatusCount || kStatusTexts[status] == nullptr)
        return kUnknownStatus;
    return kStatusTexts[status];
}

const char *auth_text(int why) {
    if (why < 0 || why >= kAuthCount) return kUnknownAuth;
    return kAuthTexts[why];
}

// The system's own text of an errno value, or null when it has none.
const char *system_text(int err) { return strerrordesc_np(err); }

// Appends to the state's error buffer, cutting at its end.
class Text {
public:
    // The buffer must hold kErrorTextSize bytes. Ending it at once discards the previous text.
    explicit Text(char *buffer) : buffer_(buffer) { buffer_[0] = '\0'; }

    // Appends formatted text after what is already there and keeps the result terminated; what
    // doesn't fit is dropped without an error.
    void add(const char *format, ...) __attribute__((format(printf, 2, 3))) {
        if (used_ >= kErrorTextSize - 1) return;
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(buffer_ + used_, kErrorTextSize - used_, format, args);
        va_end(args);
        if (n < 0) return;
        // vsnprintf returns the length the whole text would have had, even when it was cut. With
        // 500 characters used and 30 more to add, 11 fit, but used_ becomes 530 and must be pulled
        // back to 511; otherwise the next size computation would wrap.
        used_ += static_cast<size_t>(n);
        if (used_ > kErrorTextSize - 1) used_ = kErrorTextSize - 1;
    }

private:
    char *buffer_;
    // Characters written, without the terminator; at most 511 after each add, and at 511 further
    // adds do nothing.
    size_t used_ = 0;
};

// Makes the buffer on first use and keeps it in the state, so callers must not free the returned
// text. Returns null without a state or when memory runs out; the latter is tried again on the
// next call.
char *error_buffer(RPCState *state) {
    if (!state) return nullptr;
    if (!state->errorText) state->errorText = static_cast<char *>(std::malloc(kErrorTextSize));
    return state->errorText;
}

// The TLI text of t_errno when the table has one.
const char *tli_text(RPCState *state, int tliError) {
    // Zero means no TLI error, and slt_nerr is one past the last index of the list, so both ends
    // are refused.
    if (tliError <= 0 || tliError >= slt_nerr(state)) return nullptr;
    const char *const *list = slt_errlist(state);
    return list ? list[tliError] : nullptr;
}

// A null text still sends the newline, so a message that couldn't be composed shows as an empty
// line. The hook must be set; the callers check it.
void print(RPCState *state, const char *text) {
    if (text) state->printHook(text, state->userData);
    state->printHook("\n", state->userData);
}

}  // namespace

extern "C" {

const char *slclnt_sperrno(RPCState *, enum clnt_stat status) noexcept {
    return status_text(static_cast<int>(status));
}

// Describes the client's last error as prefix, status text and details. Returns null when the
// client can't report an error or there is no buffer.
char *slclnt_sperror(RPCState *state, CLIENT *client, const char *prefix) noexcept {
    if (!client || !client->cl_ops || !client->cl_ops->cl_geterr) return nullptr;
    char *buffer = error_buffer(state);
    if (!buffer) return nullptr;
    rpc_err err{};
    CLNT_GETERR(client, &err);

    Text text(buffer);
    text.add("%s: %s", prefix ? prefix : "", status_text(err.re_status));
    // Read before the status is known; they mean errno and t_errno only for some cases, and low
    // and high version for RPC_VERSMISMATCH.
    int s1 = err.ru.re_lb.s1;
    int s2 = err.ru.re_lb.s2;
    switch (err.re_status) {
    case RPC_CANTSEND:
    case RPC_CANTRECV:
        // errno and the TLI error are added independently, so either, both or neither can follow
        // the status text.
        if (s1 != 0) {
            const char *sys = system_text(s1);
            if (sys) text.add("; errno = %s", sys);
            else text.add("; errno = Unknown error %d", s1);
        }
        if (const char *tli = tli_text(state, s2)) text.add("; %s", tli);
        break;
    case RPC_VERSMISMATCH:
        text.add("; low version = %d, high version = %d", s1, s2);
        break;
    case RPC_AUTHERROR:
        text.add("; why = %s", auth_text(err.ru.re_why));
        break;
    case RPC_PROGVERSMISMATCH:
        text.add("; low version = %u, high version = %u", err.ru.re_vers.low,
                 err.ru.re_vers.high);
        break;
    case RPC_TLIERROR:
        // Here the TLI text comes first and errno second, the reverse of the send and receive
        // cases.
        if (const char *tli = tli_text(state, s2)) text.add("; %s", tli);
        if (s1 != 0) {
            const char *sys = system_text(s1);
            if (sys) text.add("; %s", sys);
            else text.add("; Unknown error %d", s1);
        }
        break;
    case RPC_N2AXLATEFAILURE:
        text.add("; %s", slnetdir_sperror(state));
        break;
    default:
        // Only RPC_INTR and codes beyond the last known status show their raw words. Other
        // statuses that land here are complete without details, such as "host: RPC: Timed out" for
        // the prefix "host".
        if (err.re_status == RPC_INTR || err.re_status > RPC_N2AXLATEFAILURE)
            text.add("; s1 = %u, s2 = %u", static_cast<unsigned>(s1), static_cast<unsigned>(s2));
        break;
    }
    return buffer;
}

// Describes the state's last creation error, not a client's, so it works when creation returned
// null. It must be called before another creation on the same state replaces that error.
char *slclnt_spcreateerror(RPCState *state, const char *prefix) noexcept {
    char *buffer = error_buffer(state);
    if (!buffer) return nullptr;
    const rpc_createerr &ce = state->createError;
    int s1 = ce.cf_error.ru.re_lb.s1;
    int s2 = ce.cf_error.ru.re_lb.s2;

    Text text(buffer);
    text.add("%s: %s", prefix ? prefix : "", status_text(ce.cf_stat));
    switch (ce.cf_stat) {
    case RPC_AUTHERROR:
        // The reason is read through the first detail word, which shares its storage with re_why.
        text.add(" - %s", auth_text(s1));
        break;
    case RPC_SYSTEMERROR:
        if (const char *sys = system_text(s1)) text.add(" - %s", sys);
        else text.add(" - Error %d", s1);
        break;
    case RPC_RPCBFAILURE:
        // The nested status says why the binder query failed. With RPC_TIMEDOUT inside, the line
        // reads "host: RPC: Rpcbind failure - RPC: Timed out".
        text.add(" - %s", status_text(ce.cf_error.re_status));
        break;
    case RPC_TLIERROR: {
        if (const char *tli = tli_text(state, s2)) text.add(" - %s", tli);
        else text.add(" - TLI Error %d", s2);
        // Values from 1 to 124 are shown as numbers, except 111, which has its own wording: 113
        // gives "(Socket error - 113)". Zero and values outside that range use the system's text,
        // or the bare number when there is none.
        if (s1 >= 1 && s1 <= 124) {
            if (s1 == 111) text.add(" (Connection refused)");
            else text.add(" (Socket error - %d)", s1);
        } else if (const char *sys = system_text(s1)) {
            text.add(" (%s)", sys);
        } else {
            text.add(" (Error %d)", s1);
        }
        break;
    }
    case RPC_N2AXLATEFAILURE:
        text.add(" - %s", slnetdir_sperror(state));
        break;
    default:
        break;
    }
    return buffer;
}

// The hook is checked first, so without one nothing is composed and the state's buffer keeps its
// earlier text.
void slclnt_perror(RPCState *state, CLIENT *client, const char *prefix) noexcept {
    if (!state || !state->printHook) return;
    print(state, slclnt_sperror(state, client, prefix));
}

void slclnt_perrno(RPCState *state, enum clnt_stat status) noexcept {
    if (!state || !state->printHook) return;
    // The text comes from the constant table, so this neither needs nor changes the state's error
    // buffer.
    print(state, slclnt_sperrno(state, status));
}

void slclnt_pcreateerror(RPCState *state, const char *prefix) noexcept {
    if (!state || !state->printHook) return;
    // Composing goes through the shared buffer, so text returned earlier by slclnt_sperror or
    // slclnt_spcreateerror for this state is overwritten.
    print(state, slclnt_spcreateerror(state, prefix));
}

}  // extern "C"
