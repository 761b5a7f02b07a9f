// Call messages of application states, users and groups, export and
// import, menus, support files, localized values, notifications, images and
// multiple fields, the plug-in server, the internal calls and the
// notification server against bytes computed in Python: every case decodes
// completely and encodes back to its bytes, or is refused where it must be
// (bounds at N and N + 1, ports, a switch without its pair). Checked by
// name: the localized-value switch, layouts of identical wire form,
// optional characters read back as texts, the port refused on encoding,
// secrets wiped by free mode, the memory forms and the export header.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>

#include "codec_check.h"
#include "message_fixture.h"
#include "message_layouts.h"
#include "tq/call_messages.h"

namespace {

using namespace msgfix;

// Memory forms.
static_assert(sizeof(TqEsControlStruct::user) == 31, "the base plug-in block holds a 31-byte user name");
static_assert(std::is_same_v<decltype(TqEsControlStruct4::user), char *>);
static_assert(offsetof(TqILoadTQQualifierStruct12Out, qualifier) == 0, "the reply opens with its qualifier");
static_assert(std::is_same_v<decltype(TqCreateUser2In::password), char *>);
static_assert(sizeof(TqCreateUser2In) == sizeof(TqCreateUser3In));
static_assert(sizeof(NtsRegister4In) == sizeof(NtsRegister5In));
static_assert(sizeof(TqEsKeyExchangeBeginIn::clientRandom) == 20);
static_assert(std::is_same_v<decltype(TqVerifyUserOut::firstFlag), int>);
static_assert(std::is_same_v<decltype(TqVerifyUser2Out::firstFlag), TqBoolean>);
static_assert(std::is_same_v<decltype(TqDeleteMultipleFields3In::deleteOption), TqBoolean>);
static_assert(std::is_same_v<decltype(TqCntErrorProcIn::text), char *>);
static_assert(std::is_same_v<decltype(TqEsSignal9In::control), TqEsControlStruct>);
static_assert(std::is_same_v<decltype(TqEsSignal9In::signals), TqSignalList9>);
static_assert(std::is_same_v<decltype(TqEsTqdbcGetMultipleFields10Out::limits), TqFieldLimitList10>);
static_assert(std::is_same_v<decltype(TqEsTqdbcGetMultipleFields4Out::limits), TqFieldLimitList12>);
static_assert(std::is_same_v<decltype(TqEsTqdbcGetMultipleFields5Out::limits), TqFieldLimitList14>);
// The switch's pair follows it directly.
static_assert(offsetof(TqLocalizedRequestSwitchStruct, u) == 4);
static_assert(sizeof(TqLocalizedRequestSwitchStruct) == 12);
// Import layouts 7 to 12 hold an 8-byte member before the bytes and a
// 4-byte member after them; 14 has neither.
static_assert(offsetof(TqImport12In, guardOnValue) == offsetof(TqImport12In, items) + sizeof(TqStructItemList8));
static_assert(sizeof(TqImport12In::guardOnValue) == 8 && sizeof(TqImport7In::guardOffValue) == 4);
static_assert(offsetof(TqImport12In, textLength) == offsetof(TqImport12In, guardOnValue) + 8);
static_assert(offsetof(TqImport12In, guardOffValue) == offsetof(TqImport12In, text) + sizeof(char *));
static_assert(offsetof(TqImport7In, guardOnValue) == offsetof(TqImport7In, items) + sizeof(TqStructItemList));
static_assert(offsetof(TqImport14In, textLength) == offsetof(TqImport14In, items) + sizeof(TqStructItemList8));
// One codec for both directions of the first menu-only layout.
static_assert(std::is_same_v<decltype(TqExpandMenuOnly::status), TqStatusList6>);

const char kScript[] = "call_messages.py";

const std::set<std::string> kRefused = {
    "TqCreateUser3In:pw32",
    "TqCreateUser2In:user32",
    "TqCreateUser10In:text32",
    "TqCreateUser12In:pw32",
    "TqDeleteUser2In:name255",
    "TqDeleteUser12In:server66",
    "TqDeleteUser12In:locale17",
    "TqCreateGroup15In:nine",
    "TqExport6In:name32",
    "TqGetStructureText6In:name32",
    "TqDeleteMultipleFields6In:name32",
    "TqGetSupportFile6In:name32",
    "TqDeleteSupportFile6In:name32",
    "TqLocalizedRequestStruct:switch0_pair",
    "TqRegisterForNotifications12In:locale17",
    "TqSetCreateImage14In:type33",
    "TqEsTqdbcCreateIn:text257",
    "TqEsTqdbcCreate4In:text2049",
    "TqGetListSocketIn:name32",
    "NtsRegister5In:port65536",
    "NtsRegister4In:user32",
    "NtsNotificationIn:text1025",
    "NtsNotification4In:text1026",
};

TEST(CallMessages, EveryCaseDecodesAndEncodesBackOrIsRefused) {
    EXPECT_GT(golden_cases(kScript).size(), 150u);
    expect_cases_decode_or_refused(kScript, kRefused);
}

struct Golden : Decoding {
    explicit Golden(const char *name)
        : Decoding(Case{name, fill_type(type_of(name))->codec, fill_type(type_of(name))->size, [](void *) {}},
                   golden_case(kScript, name)) {
        EXPECT_TRUE(ok) << name;
    }
};

// A message built member by member (with the fixed control block of its
// layout, if it has one) encodes to the bytes of a case.
template <class M, class F> void built(const char *name, int (*codec)(XDR *, M *), F build) {
    SCOPED_TRACE(name);
    M m{};
    if constexpr (requires { set_control(m.control); }) set_control(m.control);
    build(m);
    bool ok = false;
    EXPECT_EQ(hex(encode_with(reinterpret_cast<xdrproc_t>(codec), &m, ok)), hex(golden_case(kScript, name)));
    EXPECT_TRUE(ok);
}

template <class M, class F> bool encodes(int (*codec)(XDR *, M *), F build) {
    M m{};
    build(m);
    bool ok = false;
    encode_with(reinterpret_cast<xdrproc_t>(codec), &m, ok);
    return ok;
}

char user[] = "Demo", pw[] = "ppppppppppppppppppppppppppppppp", t[] = "t";
TqInternalId groups[] = {5, 6};

TEST(CallMessages, LayoutsOfOneWireFormGiveTheSameBytes) {
    const char *pairs[][2] = {
        {"TqCreateUser2In:pw31", "TqCreateUser3In:pw31"},
        {"NtsRegister4In:same", "NtsRegister5In:same"},
        {"TqImport12In:text", "TqImport14In:text"},
        {"TqDeleteMultipleFields3In:bool", "TqDeleteMultipleFields4In:word"},
        {"TqCreateGroup14In:nine", "TqCreateGroup15In:nine"},   // the second refuses them
    };
    for (auto &p : pairs) EXPECT_EQ(hex(golden_case(kScript, p[0])), hex(golden_case(kScript, p[1]))) << p[0];

    // Built member by member, the two layouts of one declaration agree.
    auto create_user = [](auto &m) {
        m.server = text("server");
        m.locale = text("en_US");
        m.user = user;
        m.password = pw;
        m.text1 = t;
        m.number = 1;
        m.groupIds = {2, groups};
    };
    built("TqCreateUser2In:pw31", xdr_TqCreateUser2In, create_user);
    built("TqCreateUser3In:pw31", xdr_TqCreateUser3In, create_user);
    // The import's memory-only members stay off the wire.
    static TqTextString itemText[] = {{1, text("a")}};
    static TqStructItemStruct8 item{1, {}, {1, itemText}};
    put(item.name, "Form");
    auto import = [](auto &m) {
        m.items = {1, &item};
        m.guardOnValue = 0x1122334455667788u;
        m.textLength = 5;
        m.text = text("defs");
        m.importOption = 2;
    };
    built("TqImport12In:text", xdr_TqImport12In, [&](TqImport12In &m) {
        import(m);
        m.guardOffValue = 9;
    });
    built("TqImport14In:text", xdr_TqImport14In, [&](TqImport14In &m) {
        m.items = {1, &item};
        m.textLength = 5;
        m.text = text("defs");
        m.importOption = 2;
    });
}

TEST(CallMessages, TheLocalizedSwitchSelectsThePairUnlessZero) {
    EXPECT_EQ(golden_case(kScript, "TqLocalizedRequestStruct:switch0").size(), 260u);
    EXPECT_EQ(golden_case(kScript, "TqLocalizedRequestStruct:switch7").size(), 268u);
    for (unsigned s : {0u, 7u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(s);
        TqLocalizedRequestStruct r{};
        put(r.name, "Label");
        r.request.switchValue = s;
        r.request.u.workflow = {s == 7 ? -1 : 1, 2};
        bool ok = false;
        Bytes wire = encode_with(reinterpret_cast<xdrproc_t>(xdr_TqLocalizedRequestStruct), &r, ok);
        EXPECT_TRUE(ok);
        const char *name = s == 0 ? "TqLocalizedRequestStruct:switch0"
                           : s == 7 ? "TqLocalizedRequestStruct:switch7"
                                    : "TqLocalizedRequestStruct:switch_all_ones";
        EXPECT_EQ(hex(wire), hex(golden_case(kScript, name)));
    }
    Golden all("TqLocalizedRequestStruct:switch_all_ones");
    EXPECT_EQ(all.as<TqLocalizedRequestStruct>().request.switchValue, 0xFFFFFFFFu);
    EXPECT_EQ(all.as<TqLocalizedRequestStruct>().request.u.workflow.number1, 1);
    EXPECT_EQ(all.as<TqLocalizedRequestStruct>().request.u.workflow.number2, 2);
}

// An optional character decodes into a terminated text: read as a text
// under the sanitizers, it holds that one character.
TEST(CallMessages, OptionalCharactersDecodeAsTerminatedTexts) {
    struct {
        const char *name;
        const char *want;       // null: absent
    } cases[] = {{"TqCntErrorProcIn:absent", nullptr},
                 {"TqCntErrorProcIn:empty", ""},
                 {"TqCntErrorProcIn:abc", "a"},
                 {"TqCntErrorProcIn:multibyte", "\xC3"}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Golden m(c.name);
        const char *got = m.as<TqCntErrorProcIn>().text;
        if (c.want == nullptr) {
            EXPECT_EQ(got, nullptr);
            continue;
        }
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::strlen(got), std::strlen(c.want));
        EXPECT_STREQ(got, c.want);
    }
    // Only the first character of a text travels; an empty text sends its
    // terminator.
    built("TqCntErrorProcIn:abc", xdr_TqCntErrorProcIn, [](auto &m) {
        m.text = text("abc");
        m.number = 9;
    });
    built("TqCntErrorProcIn:multibyte", xdr_TqCntErrorProcIn, [](auto &m) {
        m.text = text("\xC3\xA9");
        m.number = 9;
    });
    built("TqIAddTimedCall12In:texts", xdr_TqIAddTimedCall12In, [](auto &m) {
        m.text1 = nullptr;
        m.text2 = text("");
        m.text3 = text("abc");
        m.when = 1700000000;
    });
    Golden timed("TqIAddTimedCall12In:texts");
    EXPECT_EQ(timed.as<TqIAddTimedCall12In>().text1, nullptr);
    EXPECT_STREQ(timed.as<TqIAddTimedCall12In>().text2, "");
    EXPECT_STREQ(timed.as<TqIAddTimedCall12In>().text3, "a");
}

TEST(CallMessages, BoundsRefusedOnEncodingToo) {
    static const std::string pw31(31, 'p'), pw32(32, 'p'), n255(255, 'u'), n31(31, 'u'), n32(32, 'u'),
        t1025(1025, 'n'), t256(256, 'n'), t2048(2048, 't'), t2049(2049, 't');
    EXPECT_TRUE(encodes(xdr_TqCreateUser12In, [](auto &m) { m.password = text(pw31.c_str()); }));
    EXPECT_FALSE(encodes(xdr_TqCreateUser12In, [](auto &m) { m.password = text(pw32.c_str()); }));
    EXPECT_TRUE(encodes(xdr_TqDeleteUser2In, [](auto &m) { m.user = text(n31.c_str()); }));
    EXPECT_FALSE(encodes(xdr_TqDeleteUser2In, [](auto &m) { m.user = text(n32.c_str()); }));
    EXPECT_TRUE(encodes(xdr_TqDeleteUser12In, [](auto &m) { m.user = text(n255.c_str()); }));
    EXPECT_TRUE(encodes(xdr_NtsNotification3In, [](auto &m) { m.notification = text(t1025.c_str()); }));
    EXPECT_FALSE(encodes(xdr_NtsNotificationIn, [](auto &m) { m.notification = text(t1025.c_str()); }));
    EXPECT_TRUE(encodes(xdr_NtsNotificationIn, [](auto &m) { m.notification = text(t256.c_str()); }));
    EXPECT_TRUE(encodes(xdr_TqEsTqdbcGlewf4In, [](auto &m) { m.text = text(t2048.c_str()); }));
    EXPECT_FALSE(encodes(xdr_TqEsTqdbcGlewf4In, [](auto &m) { m.text = text(t2049.c_str()); }));
    // A port is one word on the wire but no more than 65535.
    EXPECT_TRUE(encodes(xdr_NtsRegister5In, [](auto &m) { m.port = 65535; }));
    EXPECT_FALSE(encodes(xdr_NtsRegister5In, [](auto &m) { m.port = 65536; }));
    EXPECT_FALSE(encodes(xdr_NtsRegister2In, [](auto &m) { m.port = 0xFFFFFFFFu; }));
}

// Free mode wipes secrets: a key held in place is zero afterwards, whatever
// else the message held.
TEST(CallMessages, FreeModeWipesSecretsHeldInPlace) {
    TqExport15In m{};
    m.lock.lockType = 2;
    std::memcpy(m.lock.lockKey, "key", 4);
    m.name = static_cast<char *>(std::malloc(2));
    std::memcpy(m.name, "n", 2);
    m.exportOption = 3;
    ASSERT_TRUE(slxdr_free(nullptr, reinterpret_cast<xdrproc_t>(xdr_TqExport15In), &m));
    EXPECT_EQ(m.name, nullptr);
    EXPECT_EQ(m.lock.lockType, 0);
    for (char c : m.lock.lockKey) EXPECT_EQ(c, 0);
    EXPECT_EQ(m.exportOption, 3u);    // what is not secret is left as it was

    // Decoded secrets are released (the sanitizer build sees any leak).
    Golden block("TqEsKeyExchangeFinal4In:block");
    EXPECT_EQ(block.as<TqEsKeyExchangeFinal4In>().keyDataLength, 5u);
    Golden user("TqCreateUser12In:full");
    EXPECT_STREQ(user.as<TqCreateUser12In>().password, "pw");
}

TEST(CallMessages, ProtocolsOfTheirOwnNumbering) {
    // The plug-in request of the first layout is code and properties alone.
    Golden first("TqEsRequestIn:code_props");
    EXPECT_EQ(first.as<TqEsRequestIn>().code, 7u);
    EXPECT_EQ(first.as<TqEsRequestIn>().properties.count, 1u);
    // The newest form of each own-numbered call comes last in its order.
    struct Want {
        const char *call, *direction, *names;
    } wants[] = {{"TqEsSignal", "In", "TqEsSignalIn TqEsSignal9In TqEsSignal4In"},
                 {"TqEsTqdbcGetMultipleFields", "Out",
                  "TqEsTqdbcGetMultipleFieldsOut TqEsTqdbcGetMultipleFields10Out "
                  "TqEsTqdbcGetMultipleFields4Out TqEsTqdbcGetMultipleFields5Out"},
                 {"TqEsRequest", "In", "TqEsRequestIn TqEsRequestIn2 TqEsRequest4In"},
                 {"TqEsRequest", "Out", "TqEsRequestOut TqEsRequestOut2 TqEsRequest4Out"},
                 {"NtsRegister", "In", "NtsRegisterIn NtsRegister2In NtsRegister4In NtsRegister5In"},
                 {"NtsNotification", "In", "NtsNotificationIn NtsNotification3In NtsNotification4In"}};
    for (const Want &w : wants) {
        std::string got;
        int place = 0;
        for (const tq_message_order *o = tq_message_orders; o->call != nullptr; ++o)
            if (std::strcmp(o->call, w.call) == 0 && std::strcmp(o->direction, w.direction) == 0) {
                EXPECT_EQ(o->place, ++place) << w.call;
                got += (got.empty() ? "" : " ") + std::string(o->name);
            }
        EXPECT_EQ(got, w.names);
    }
    // Their calls stay out of the main protocol's version rule.
    for (const tq_message_layout *l = tq_message_layouts; l->call != nullptr; ++l) {
        EXPECT_NE(std::strncmp(l->call, "TqEs", 4), 0) << l->call;
        EXPECT_NE(std::strncmp(l->call, "Nts", 3), 0) << l->call;
    }
}

// Empty counted bytes are a zero length word and decode with no storage;
// bytes with zero bytes inside survive whole.
TEST(CallMessages, CountedBytesEmptyOrWithZeroBytes) {
    Golden empty("TqGetSupportFile5Out:empty");
    EXPECT_EQ(empty.as<TqGetSupportFile5Out>().contentLength, 0u);
    EXPECT_EQ(empty.as<TqGetSupportFile5Out>().content, nullptr);
    Golden zeros("TqImport6In:bytes");
    ASSERT_EQ(zeros.as<TqImport6In>().textLength, 6u);
    EXPECT_EQ(std::memcmp(zeros.as<TqImport6In>().text, "de\0fs\0", 6), 0);
}

TEST(CallMessages, ExportHeaderAgainstTheBytesThatArrived) {
    const char plain[] = "\0\0\0\0\0\0\0\4defs";
    unsigned flag = 9, length = 9;
    EXPECT_EQ(tq_export_header(plain, 12, &flag, &length), 1);
    EXPECT_EQ(flag, 0u);
    EXPECT_EQ(length, 4u);
    // An uncompressed text longer than what follows the header is refused.
    flag = length = 9;
    EXPECT_EQ(tq_export_header(plain, 11, &flag, &length), 0);
    EXPECT_EQ(flag, 9u);
    const char huge[] = "\0\0\0\0\xff\xff\xff\xff";
    EXPECT_EQ(tq_export_header(huge, 8, &flag, &length), 0);
    // A compressed text may announce more than arrived; the reader inflates
    // at most that much.
    const char packed[] = "\0\0\0\1\0\1\0\0xx";
    EXPECT_EQ(tq_export_header(packed, 10, &flag, &length), 1);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(length, 65536u);
    // A header cut short, or no arguments.
    EXPECT_EQ(tq_export_header(plain, 7, &flag, &length), 0);
    EXPECT_EQ(tq_export_header(nullptr, 12, &flag, &length), 0);
    EXPECT_EQ(tq_export_header(plain, 12, nullptr, &length), 0);
    EXPECT_EQ(tq_export_header(plain, 12, &flag, nullptr), 0);
}

}  // namespace
