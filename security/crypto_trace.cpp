// The crypto trace: a file named by TQCRYPTOTRACE, opened for appending on
// the first trace call of the process, with one timestamped line per entry
// whose level shares a bit with the mask of TQCRYPTOTRACELEVEL. Callers
// write only entry, result and failure lines and non-secret tags: never a
// password, key, initial vector or plain text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "tq/security.h"

namespace {

// Bits every explicit mask gets, and the mask without one.
constexpr unsigned kAlwaysOn = 0x13;
constexpr unsigned kDefaultMask = 3;
constexpr size_t kTimestampSize = 31;
constexpr size_t kBinLineWidth = 82;
constexpr size_t kBinLongString = 80;
constexpr char kRule[] = "---------------------------------------------------------\n";

struct TraceState {
    FILE *file = nullptr;
    unsigned mask = 0;
    std::string path;
};

TraceState g_trace;
std::once_flag g_traceOnce;

unsigned matching(int level) { return static_cast<unsigned>(level) & g_trace.mask; }

struct EntryResult {
    bool written;
    int value;
};
EntryResult write_entry(const char *format, va_list args);

// An entry written without the opening step (the opening writes its banner).
void log_unopened(int level, const char *format, ...) {
    if (matching(level) == 0) return;
    va_list args;
    va_start(args, format);
    write_entry(format, args);
    va_end(args);
}

void open_once() {
    const char *path = secure_getenv("TQCRYPTOTRACE");
    if (path == nullptr || *path == '\0') return;
    g_trace.path = path;
    const char *level = secure_getenv("TQCRYPTOTRACELEVEL");
    g_trace.mask = (level != nullptr && *level != '\0')
                       ? (static_cast<unsigned>(std::atoi(level)) | kAlwaysOn)
                       : kDefaultMask;
    // Created readable by its owner only: the trace is a diagnostic of the
    // server's encryption and nobody else's business.
    const int fd = ::open(g_trace.path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    FILE *file = ::fdopen(fd, "a+");
    if (file == nullptr) {
        ::close(fd);
        return;
    }
    g_trace.file = file;
    log_unopened(TQ_TRACE_BANNER, "Trace file Opened TraceLevel(%d)\n%s",
                 static_cast<int>(g_trace.mask), kRule);
}

size_t timestamp(char *out) {
    const time_t now = std::time(nullptr);
    struct tm broken {};
    out[0] = '\0';
    if (localtime_r(&now, &broken) == nullptr) return 0;
    return std::strftime(out, kTimestampSize, "%a %b %d %Y %H:%M:%S", &broken);
}

// Writes one entry; returns the flush result, or the length of the
// timestamp when no file is open.
EntryResult write_entry(const char *format, va_list args) {
    char stamp[kTimestampSize];
    const size_t stampLength = timestamp(stamp);
    if (g_trace.file == nullptr) return {false, static_cast<int>(stampLength)};
    std::string line(stamp, stampLength);
    line += ' ';
    if (format != nullptr) {
        va_list copy;
        va_copy(copy, args);
        const int needed = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (needed > 0) {
            const size_t start = line.size();
            line.resize(start + static_cast<size_t>(needed) + 1);
            std::vsnprintf(line.data() + start, static_cast<size_t>(needed) + 1, format, args);
            line.resize(start + static_cast<size_t>(needed));
        }
    }
    // One write per entry, so that concurrent entries do not mix inside a line.
    std::fputs(line.c_str(), g_trace.file);
    return {true, std::fflush(g_trace.file)};
}

}  // namespace

extern "C" TQ_API void OpenTraceFile(void) noexcept {
    try {
        std::call_once(g_traceOnce, open_once);
    } catch (...) {
    }
}

namespace {

// The entry of both trace functions, when level matches the mask.
EntryResult log_entry(const char *format, va_list args) noexcept {
    try {
        return write_entry(format, args);
    } catch (...) {
        return {false, 0};
    }
}

}  // namespace

extern "C" TQ_API int STAT_CryptoLog(int level, const char *format, ...) noexcept {
    OpenTraceFile();
    if (matching(level) == 0) return 0;
    va_list args;
    va_start(args, format);
    const EntryResult result = log_entry(format, args);
    va_end(args);
    return result.value;
}

extern "C" TQ_API int CryptoLog(int level, const char *format, ...) noexcept {
    OpenTraceFile();
    const unsigned bits = matching(level);
    if (bits == 0) return 0;
    va_list args;
    va_start(args, format);
    const EntryResult result = log_entry(format, args);
    va_end(args);
    return result.written ? result.value : static_cast<int>(bits);
}

extern "C" TQ_API int STAT_BinOut(const unsigned char *bytes, int length, const char *label,
                                  int level) noexcept {
    OpenTraceFile();
    const unsigned bits = matching(level);
    if (bits == 0 || g_trace.file == nullptr) return static_cast<int>(bits);
    if (label == nullptr) label = "";
    try {
        std::string text;
        size_t inserted = 0;
        const size_t count = (bytes == nullptr || length <= 0) ? 0 : static_cast<size_t>(length);
        if (count == 0) text = "<-- Zero Length -->";
        for (size_t i = 0; i < count; ++i) {
            const unsigned char c = bytes[i];
            text += c == 0 ? '_' : c == '\n' ? 'N' : c == '\r' ? 'R' : c == 7 ? 'B' : static_cast<char>(c);
            if ((i + 1) % kBinLineWidth == 0) {
                text += '\n';
                ++inserted;
            }
        }
        const int width = static_cast<int>(std::strlen(label)) - 1;
        const char *lead = count > kBinLongString ? "\n" : "";
        if (inserted >= 2)
            std::fprintf(g_trace.file, "%*s %s[%s]\n%s", width, label, lead, text.c_str(), kRule);
        else
            std::fprintf(g_trace.file, "%*s %s[%s]\n", width, label, lead, text.c_str());
        std::fflush(g_trace.file);
    } catch (...) {
    }
    return static_cast<int>(bits);
}

extern "C" TQ_API struct tm *CryptoOSLocalTime(int32_t seconds, struct tm *out) noexcept {
    if (out == nullptr) return nullptr;
    const time_t t = seconds;
    if (localtime_r(&t, out) == nullptr) {
        std::memset(out, 0, sizeof *out);
        return nullptr;
    }
    return out;
}

extern "C" TQ_API int FIPSSelfTest(void) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "FIPSSelfTest\n");
    return 0;
}
