// The call frame every in-process call runs, driven by the call's row.
//
//   Call<CallId::X> call(control, status);
//   if (!call.start()) return call.result();       // guard, reset, set-up, control block
//   call.req.member = ...;                          // fill the request
//   if (!call.copy<CopyTQ..., FreeTQ...>(&call.req.list, source)) return call.result();
//   if (!call.run()) return call.result();          // check, hooks, host, merge
//   ... move results out of call.rep ...
//   return call.finish();                           // write back, first entry's type
//
// The destructor releases the frame's copies and the whole reply on every
// path, so results handed out must be taken out of the reply (and the
// reply's members cleared) before the call object goes.
#ifndef TQ_API_FRAME_H
#define TQ_API_FRAME_H

#include <cstdint>
#include <cstring>

#include "api/call_table.h"

namespace tq::api {

// The process-wide table state.
bool table_accepted() noexcept;
uint64_t table_word(unsigned word) noexcept;

// Hooks of the host table (a null hook is skipped).
void call_begin_hook(int callNumber) noexcept;
void call_end_hook() noexcept;
void control_hook() noexcept;
// 0 refuses; no hook word: allowed.
int cache_change_allowed(int callNumber) noexcept;

// Entry 9756 for a call made without an accepted table.
unsigned add_version_entry(TQStatusList *status) noexcept;

// The type of the list's first entry, 0 when it is empty.
unsigned first_type(const TQStatusList *status) noexcept;

// Orders the host's list gravest first (stable) and merges it into the
// caller's list.
void merge_reply_status(TqStatusList6 *reply, TQStatusList *status) noexcept;

// Calls the host procedure of the row (a null word counts as a failure).
int call_host(const CallRow &row, void *request, void *reply) noexcept;

// The shared steps; Call<> adds the typed request and reply.
class Frame {
public:
    Frame(const CallRow &row, TQIControlStruct *control, TQStatusList *status) noexcept
        : row_(row), control_(control), status_(status) {}
    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;

    unsigned result() const noexcept { return result_; }
    TQStatusList *status() const noexcept { return status_; }

    // A copy to release after the host call (and on every early end).
    void keep_copy(void *object, void (*release)(void *)) noexcept;

    // Ends the call with an error entry of this number and text; the copies
    // made so far are released first. Returns false.
    bool fail(int number, const char *text) noexcept;

protected:
    ~Frame() { release_copies(); }

    // Steps 1 to 5 of the frame; false ends the call with result().
    bool start(TqControlStruct12 *requestControl) noexcept;
    // Steps 7 to 11's merge; false ends the call with result().
    bool run(void *request, void *reply, TqStatusList6 *replyStatus) noexcept;
    unsigned finish(const TqControlStruct12 *replyControl) noexcept;
    bool stop(unsigned result) noexcept {
        result_ = result;
        return false;
    }
    void release_copies() noexcept;

    const CallRow &row_;
    TQIControlStruct *control_;
    TQStatusList *status_;
    unsigned result_ = 0;

private:
    struct Copy {
        void *object;
        void (*release)(void *);
    };
    static constexpr unsigned kMaxCopies = 8;
    Copy copies_[kMaxCopies];  // the first copyCount_ are set
    unsigned copyCount_ = 0;
};

template <CallId Id>
class Call : public Frame {
public:
    using Types = CallTypes<Id>;
    using Request = typename Types::Request;
    using Reply = typename Types::Reply;

    Call(TQIControlStruct *control, TQStatusList *status) noexcept
        : Frame(row_of(Id), control, status) {
        // Step 4: request and reply start all zero, padding included.
        std::memset(static_cast<void *>(&req), 0, sizeof req);
        std::memset(static_cast<void *>(&rep), 0, sizeof rep);
    }
    ~Call() { Types::release(&rep); }

    bool start() noexcept {
        if constexpr (requires(Request r) { r.control; })
            return Frame::start(&req.control);
        else
            return Frame::start(nullptr);
    }

    // Deep-copies source into target with the type's copy routine (a null
    // source leaves target empty); the copy is released with the type's
    // release routine after the host call. false: the call ends with the
    // copy's result.
    template <auto Copier, auto Releaser, class T>
    bool copy(T *target, const T *source) noexcept {
        if (source == nullptr) return true;
        const unsigned copied = Copier(target, source);
        keep_copy(target, &release_thunk<T, Releaser>);
        if (copied != 0) return stop(copied);
        return true;
    }

    bool run() noexcept { return Frame::run(&req, &rep, &rep.status); }

    unsigned finish() noexcept {
        if constexpr (requires(Reply r) { r.control; })
            return Frame::finish(&rep.control);
        else
            return Frame::finish(nullptr);
    }

    Request req;
    Reply rep;

private:
    template <class T, auto Releaser>
    static void release_thunk(void *object) noexcept {
        Releaser(static_cast<T *>(object), 0);
    }
};

// Moves a reply member to the caller and clears the member.
template <class T>
void move_out(T *target, T *source) noexcept {
    *target = *source;
    std::memset(static_cast<void *>(source), 0, sizeof *source);
}

}  // namespace tq::api

#endif
