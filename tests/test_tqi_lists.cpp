// The frame's shared helpers beside the calls: the host's text-string
// lists turned into the caller's form and released, the forwarders of the
// host's XDR routines, the allocation hooks of the per-thread states and
// the empty status list.
#include <thread>

#include "status_alloc_probe.h"
#include "tqi_fake_host.h"

namespace {

// A host-returned list of these texts (null: an item without text).
TqTextStringList host_list(std::initializer_list<const char *> texts) {
    TqTextStringList list{};
    list.count = static_cast<unsigned>(texts.size());
    list.items = static_cast<TqTextString *>(std::calloc(texts.size(), sizeof(TqTextString)));
    unsigned i = 0;
    for (const char *t : texts) {
        if (t != nullptr) {
            list.items[i].bytes = fake::owned(t);
            list.items[i].length = static_cast<unsigned>(std::strlen(t));
        }
        ++i;
    }
    return list;
}

TEST(TqiTextStringLists, MovedIntoTheCallersForm) {
    struct Case {
        const char *name;
        std::vector<const char *> texts;
        bool failAllocation;
        unsigned wantResult;
    } cases[] = {
        {"three texts", {"Alpha", "", "Gamma"}, false, 0},
        {"an item without text", {"Alpha", nullptr}, false, 0},
        {"empty", {}, false, 0},
        {"array cannot be allocated", {"Alpha", "Beta"}, true, 300},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TqTextStringList source{};
        source.count = static_cast<unsigned>(k.texts.size());
        if (!k.texts.empty()) {
            source.items = static_cast<TqTextString *>(
                std::calloc(k.texts.size(), sizeof(TqTextString)));
            for (unsigned i = 0; i < source.count; ++i)
                if (k.texts[i] != nullptr) {
                    source.items[i].bytes = fake::owned(k.texts[i]);
                    source.items[i].length = static_cast<unsigned>(std::strlen(k.texts[i]) + 1);
                }
        }
        TQTextStringList target{7, reinterpret_cast<char **>(&source)};
        unsigned r;
        {
            alloc_probe::FailAfter fail(k.failAllocation ? 0 : 1000000);
            r = TqTSLToTQTSL(&target, &source);
        }
        EXPECT_EQ(r, k.wantResult);
        // The source ends empty either way: no count without an array.
        EXPECT_EQ(source.count, 0u);
        EXPECT_EQ(source.items, nullptr);
        if (r != 0 || k.texts.empty()) {
            EXPECT_EQ(target.count, 0u);
            EXPECT_EQ(target.items, nullptr);
            continue;
        }
        ASSERT_EQ(target.count, k.texts.size());
        ASSERT_NE(target.items, nullptr);
        for (unsigned i = 0; i < target.count; ++i) {
            if (k.texts[i] == nullptr)
                EXPECT_EQ(target.items[i], nullptr);
            else
                EXPECT_STREQ(target.items[i], k.texts[i]);
        }
        FreeTQTextStringList(&target, 0);
    }
    EXPECT_EQ(TqTSLToTQTSL(nullptr, nullptr), 0u);
}

TEST(TqiTextStringLists, ReleasedWithOrWithoutTheRecord) {
    TqTextStringList kept = host_list({"one", "two", nullptr});
    FreeTqTextStringList(&kept, 0);
    EXPECT_EQ(kept.count, 0u);
    EXPECT_EQ(kept.items, nullptr);

    auto *record = static_cast<TqTextStringList *>(std::malloc(sizeof(TqTextStringList)));
    *record = host_list({"three"});
    // Only the low byte of the flag counts.
    FreeTqTextStringList(record, 0x101);

    TqTextStringList notReleased = host_list({"four"});
    FreeTqTextStringList(&notReleased, 0x100);
    EXPECT_EQ(notReleased.items, nullptr);

    FreeTqTextStringList(nullptr, 1);
}

// ---- The host's XDR routines ---------------------------------------------------

struct XdrSeen {
    int word = 0;
    XDR *xdrs = nullptr;
    void *data = nullptr;
    void *length = nullptr;
    unsigned number = 0;
};
XdrSeen g_seen;

int host_opaque(XDR *x, char *d, unsigned n) {
    g_seen = {TQI_WORD_XDR_OPAQUE, x, d, nullptr, n};
    return 11;
}
int host_string(XDR *x, char **d, unsigned n) {
    g_seen = {TQI_WORD_XDR_STRING, x, d, nullptr, n};
    return 12;
}
int host_guard_off(XDR *x, char *d) {
    g_seen = {TQI_WORD_XDR_GUARD_OFF, x, d, nullptr, 0};
    return 13;
}
int host_guard_on(XDR *x, char *d) {
    g_seen = {TQI_WORD_XDR_GUARD_ON, x, d, nullptr, 0};
    return 14;
}
int host_bytes(XDR *x, char **d, unsigned *l, unsigned n) {
    g_seen = {TQI_WORD_XDR_BYTES, x, d, l, n};
    return 15;
}

TEST(TqiHostXdr, ForwardedWithTheirArgumentsUnchanged) {
    fake::Fixture f;
    f.host.table.words[TQI_WORD_XDR_OPAQUE] = fake::word_of(&host_opaque);
    f.host.table.words[TQI_WORD_XDR_STRING] = fake::word_of(&host_string);
    f.host.table.words[TQI_WORD_XDR_GUARD_OFF] = fake::word_of(&host_guard_off);
    f.host.table.words[TQI_WORD_XDR_GUARD_ON] = fake::word_of(&host_guard_on);
    f.host.table.words[TQI_WORD_XDR_BYTES] = fake::word_of(&host_bytes);
    f.install_resolved();
    auto *x = reinterpret_cast<XDR *>(0x1000);
    char data[4];
    char *text = data;
    unsigned length = 0;
    struct Case {
        int word;
        std::function<int()> call;
        void *data;
        void *length;
        unsigned number;
        int want;
    } cases[] = {
        {TQI_WORD_XDR_OPAQUE, [&] { return TQI_svr_xdr_opaque(x, data, 4); }, data, nullptr, 4, 11},
        {TQI_WORD_XDR_STRING, [&] { return TQI_svr_xdr_string(x, &text, 255); }, &text, nullptr,
         255, 12},
        {TQI_WORD_XDR_GUARD_OFF, [&] { return TQI_svr_xdr_TqsGuardOpaqueOff(x, data); }, data,
         nullptr, 0, 13},
        {TQI_WORD_XDR_GUARD_ON, [&] { return TQI_svr_xdr_TqsGuardOpaqueOn(x, data); }, data,
         nullptr, 0, 14},
        {TQI_WORD_XDR_BYTES, [&] { return TQI_svr_xdr_bytes(x, &text, &length, 99); }, &text,
         &length, 99, 15},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.word);
        g_seen = {};
        EXPECT_EQ(k.call(), k.want);
        EXPECT_EQ(g_seen.word, k.word);
        EXPECT_EQ(g_seen.xdrs, x);
        EXPECT_EQ(g_seen.data, k.data);
        EXPECT_EQ(g_seen.length, k.length);
        EXPECT_EQ(g_seen.number, k.number);
    }
    // An empty word is a failed routine, never a call through null.
    f.host.table.words[TQI_WORD_XDR_BYTES] = 0;
    f.install_resolved();
    g_seen = {};
    EXPECT_EQ(TQI_svr_xdr_bytes(x, &text, &length, 99), 0);
    EXPECT_EQ(g_seen.word, 0);
    EXPECT_TRUE(f.host.take().empty());
}

// ---- Allocation hooks and the empty status list ----------------------------------

TEST(TqiSetUp, AllocationHooksAndTheEmptyStatusList) {
    EXPECT_EQ(my_alloc(0, nullptr), nullptr);
    void *block = my_alloc(24, nullptr);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 24);
    my_free(block, nullptr);
    my_free(nullptr, nullptr);
    EXPECT_EQ(statusInit.count, 0u);
    EXPECT_EQ(statusInit.items, nullptr);
    // A thread without a state gets one; a second call keeps it.
    std::thread([] {
        EXPECT_EQ(GetRPCStatePtr(), nullptr);
        SetFreeAllocFuncPtr();
        RPCState *state = GetRPCStatePtr();
        ASSERT_NE(state, nullptr);
        SetFreeAllocFuncPtr();
        EXPECT_EQ(GetRPCStatePtr(), state);
        slrpc_quit(state);
    }).join();
}

}  // namespace
