// The in-process entry calls over a fake host: each request compared, as
// encoded by the message codecs, with the request a remote client would
// send for the same arguments; the results handed back; the argument
// checks; the large-object cases; the entry-id list comparison.
#include "tqi_fake_host.h"
// After the C library's headers: it replaces their allocation functions.
#include "status_alloc_probe.h"
#include "tqi_copy_failures.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Runs an XDR codec in encode mode over a scratch buffer and returns just the bytes it wrote,
// taken from the stream position. The codec takes a non-const pointer because the same function
// also decodes and frees, hence the const_cast; encoding reads the object.
template <class T>
Bytes encode(int (*codec)(XDR *, T *) noexcept, const T *object) {
    // 1 << 16 is 65536 bytes. The memory stream does not grow, so a message larger than this makes
    // the codec fail and the result comes back empty.
    std::vector<char> buffer(1 << 16);
    XDR xdrs;
    slxdrmem_create(GetRPCStatePtr(), &xdrs, buffer.data(), static_cast<unsigned>(buffer.size()),
                    XDR_ENCODE);
    // An empty result is the mark of failure. Two failed encodings compare equal, so a case that
    // compares encodings needs a separate check that one side is not empty.
    if (!codec(&xdrs, const_cast<T *>(object))) return {};
    const unsigned size = xdrs.ops->getpos(&xdrs);
    return Bytes(buffer.begin(), buffer.begin() + size);
}

// Decodes bytes into a fresh request and encodes it again: the request the
// host received is a well-formed message.
template <class T>
Bytes round_trip(int (*codec)(XDR *, T *) noexcept, Bytes bytes) {
    // The object must start zeroed: an XDR decoder allocates where it finds a null pointer and
    // writes through a pointer that is already set.
    T decoded{};
    XDR xdrs;
    slxdrmem_create(GetRPCStatePtr(), &xdrs, reinterpret_cast<char *>(bytes.data()),
                    static_cast<unsigned>(bytes.size()), XDR_DECODE);
    if (!codec(&xdrs, &decoded)) return {};
    Bytes again = encode(codec, &decoded);
    // Releases what the decoder allocated inside the object, not the object itself, which is on
    // the stack. It has to come after the second encoding, which still reads those allocations.
    slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(codec), &decoded);
    return again;
}

// The control block a remote client sends for the record, member by member.
TqControlStruct12 client_block(TQIControlStruct &c) {
    // The block is a shallow view: user, password, data bytes and locale texts still point into c.
    // So c must outlive it, and it must not be passed to slxdr_free. It shows c as it is at this
    // moment, so a case whose call succeeds has to build the block before the call.
    TqControlStruct12 b{};
    b.cacheId = c.cacheId;
    b.operationTime = c.operationTime;
    b.user = c.user;
    b.password = c.password;
    b.dataList = {c.dataList.type, c.dataList.count, c.dataList.bytes};
    b.secondName = c.secondName;
    b.localization = {c.localeText1, c.localeText2, c.localeText3,
                      c.localeText4, c.localeText5, c.localeText6};
    b.counter1 = c.counter1;
    b.counter2 = c.counter2;
    b.counter3 = c.counter3;
    b.counter4 = c.counter4;
    b.props = c.props;
    b.stamp = c.stamp;
    b.counter5 = c.counter5;
    b.counter6 = c.counter6;
    b.counter7 = c.counter7;
    return b;
}

// Arguments shared by the cases.
struct Args {
    // Each id is 15 characters plus the terminator, which fills the 16 bytes of the type. The
    // lists below point at arrays inside this same object, so a copied Args would still refer to
    // the original's arrays; the cases pass it by reference.
    TqEntryIdType idItems[2] = {"000000000000001", "000000000000002"};
    TQEntryIdList ids{2, idItems};
    TqInternalId fieldItems[3] = {1, 7, 536870913};
    TQInternalIdList fields{3, fieldItems};
    char text[6] = "value";
    TqFieldValueStruct valueItems[2] = {};
    TQFieldValueList values{2, valueItems};
    TqEntryListFieldStruct listFieldItems[1] = {{8, 20, "; "}};
    TQEntryListFieldList listFields{1, listFieldItems};
    TqSortStruct sortItems[2] = {{3, 1}, {4, 2}};
    TQSortList sort{2, sortItems};
    TQQualifierStruct qualifier{};
    TQEntryIdList idListItems[2] = {};
    TQEntryIdListList idLists{2, idListItems};
    TqPropStruct propItems[1] = {};
    TQIControlStruct control{};
    Args() {
        // One text value and one negative integer, so the encoding passes through two different
        // arms of the value union and a lost sign would show in the bytes.
        valueItems[0].fieldId = 536870913;
        valueItems[0].value.dataType = TQ_DATA_TYPE_CHAR;
        valueItems[0].value.u.charVal = text;
        valueItems[1].fieldId = 7;
        valueItems[1].value.dataType = TQ_DATA_TYPE_INTEGER;
        valueItems[1].value.u.intVal = -3;
        qualifier.operation = 5;
        qualifier.u.fieldId = 99;
        // Both inner lists share idItems. The first covers both ids, the second starts one element
        // later and holds just "000000000000002", so the two lists differ in length as well as
        // content.
        idListItems[0] = ids;
        idListItems[1] = {1, idItems + 1};
        control = fake::sample_control();
        // These point at string literals, so nothing may write through them or free them. The
        // members set from here on get recognisable values, so that one dropped on the way into a
        // request changes its encoding.
        control.user = const_cast<char *>("Demo");
        control.password = const_cast<char *>("pw");
        std::strcpy(control.localeText1, "en_US");
        std::strcpy(control.localeText5, "GMT");
        control.counter3 = 3;
        control.props = {1, propItems};
        control.stamp = 12;
        control.counter6 = 6;
    }
};

// One row of the request table. The message type differs from row to row, so it is hidden behind
// std::function members, which lets a single loop drive all the rows.
struct RequestCase {
    const char *name;
    unsigned word;
    std::function<Bytes(void *request)> encodeReceived;  // as the host received it
    std::function<Bytes(Args &)> expected;                // as a client would send it
    std::function<Bytes(const Bytes &)> roundTrip;
    // Makes the entry call with the arguments that the expected request was filled from, and
    // returns the call's result.
    std::function<unsigned(Args &, TQStatusList *)> run;
};

// Builds a table row for message type T. The codec and fill are captured by value because the
// lambdas outlive this function. T has to be named at the call: it cannot be deduced through the
// std::function parameters from a lambda, and naming it lets the lambdas convert.
template <class T>
RequestCase request_case(const char *name, unsigned word, int (*codec)(XDR *, T *) noexcept,
                         std::function<void(Args &, T &)> fill,
                         std::function<unsigned(Args &, TQStatusList *)> run) {
    return {name,
            word,
            [codec](void *request) { return encode(codec, static_cast<T *>(request)); },
            [codec, fill](Args &a) {
                // Starts from zeros, so a member that fill leaves alone is expected to arrive as
                // zero, null or an empty list.
                T request{};
                request.control = client_block(a.control);
                // An empty inline text travels as the empty string.
                fill(a, request);
                // The request borrows its pointers from the Args object and from literals, so it
                // is encoded and then dropped without slxdr_free.
                return encode(codec, &request);
            },
            [codec](const Bytes &b) { return round_trip(codec, b); },
            run};
}

// Each row states its arguments twice, once in the request a client would send and once in the
// call itself. The literals in both lambdas must be changed together, or the comparison fails for
// a reason that has nothing to do with the call.
std::vector<RequestCase> request_cases() {
    return {
        request_case<TqGetEntry12In>(
            "TQIGetEntry", TQI_WORD_GET_ENTRY, xdr_TqGetEntry12In,
            [](Args &a, TqGetEntry12In &r) {
                r.schema = const_cast<char *>("Form");
                r.entryId = a.ids;
                r.fieldIds = a.fields;
                // Expected as 1 because the call below passes an out-parameter for the values;
                // with a null one the flag is 0.
                r.valuesWanted = 1;
            },
            [](Args &a, TQStatusList *s) {
                TQFieldValueList out{};
                return TQIGetEntry(&a.control, "Form", &a.ids, &a.fields, &out, s);
            }),
        request_case<TqSetEntry12In>(
            "TQISetEntry", TQI_WORD_SET_ENTRY, xdr_TqSetEntry12In,
            [](Args &a, TqSetEntry12In &r) {
                r.schema = const_cast<char *>("Form");
                r.entryId = a.ids;
                r.values = a.values;
                r.entryTime = 1234;
                r.setOption = 2;
            },
            [](Args &a, TQStatusList *s) {
                return TQISetEntry(&a.control, "Form", &a.ids, &a.values, 1234, 2, s);
            }),
        request_case<TqCreateEntry12In>(
            "TQICreateEntry", TQI_WORD_CREATE_ENTRY, xdr_TqCreateEntry12In,
            [](Args &a, TqCreateEntry12In &r) {
                r.schema = const_cast<char *>("Form");
                r.values = a.values;
            },
            [](Args &a, TQStatusList *s) {
                // Room for 15 characters and the terminator.
                char id[16];
                return TQICreateEntry(&a.control, "Form", &a.values, id, s);
            }),
        request_case<TqDeleteEntry12In>(
            "TQIDeleteEntry", TQI_WORD_DELETE_ENTRY, xdr_TqDeleteEntry12In,
            [](Args &a, TqDeleteEntry12In &r) {
                r.schema = const_cast<char *>("Form");
                r.entryId = a.ids;
                r.deleteOption = 4;
            },
            [](Args &a, TQStatusList *s) { return TQIDeleteEntry(&a.control, "Form", &a.ids, 4, s); }),
        request_case<TqMergeEntry12In>(
            "TQIMergeEntry", TQI_WORD_MERGE_ENTRY, xdr_TqMergeEntry12In,
            [](Args &a, TqMergeEntry12In &r) {
                r.schema = const_cast<char *>("Form");
                r.values = a.values;
                r.mergeOption = 1028;
            },
            [](Args &a, TQStatusList *s) {
                return TQIMergeEntry(&a.control, "Form", &a.values, 1028, nullptr, s);
            }),
        request_case<TqGetListEntry12In>(
            "TQIGetListEntry", TQI_WORD_GET_LIST_ENTRY, xdr_TqGetListEntry12In,
            [](Args &a, TqGetListEntry12In &r) {
                r.schema = const_cast<char *>("Form");
                r.qualifier = a.qualifier;
                r.listFields = a.listFields;
                r.sortList = a.sort;
                r.firstEntry = 10;
                r.maxEntries = 50;
                r.localeFlag = 1;
                // Follows from the call passing &matches. The next row passes null there and so
                // leaves the member at 0.
                r.countWanted = 1;
            },
            [](Args &a, TQStatusList *s) {
                TQEntryListList out{};
                unsigned matches = 0;
                return TQIGetListEntry(&a.control, "Form", &a.qualifier, &a.listFields, &a.sort, 10,
                                       50, 1, &out, &matches, s);
            }),
        request_case<TqGetListEntry12In>(
            "TQIGetListEntryWithFields", TQI_WORD_GET_LIST_ENTRY_WITH_FIELDS,
            xdr_TqGetListEntry12In,
            [](Args &a, TqGetListEntry12In &r) {
                // The call passes null for the qualifier, the list fields and the sort list, and
                // those members are left zeroed here. The row therefore checks that an absent
                // argument encodes exactly like an empty one.
                r.schema = const_cast<char *>("Form");
                r.firstEntry = 1;
                r.maxEntries = 2;
            },
            [](Args &a, TQStatusList *s) {
                TQEntryListFieldValueList out{};
                return TQIGetListEntryWithFields(&a.control, "Form", nullptr, nullptr, nullptr, 1, 2,
                                                 0, &out, nullptr, s);
            }),
        request_case<TqGetMultipleEntries12In>(
            "TQIGetMultipleEntries", TQI_WORD_GET_MULTIPLE_ENTRIES, xdr_TqGetMultipleEntries12In,
            [](Args &a, TqGetMultipleEntries12In &r) {
                r.schema = const_cast<char *>("Form");
                r.entryIds = a.idLists;
                r.fieldIds = a.fields;
                // The call passes null for the value lists, so no values are asked for. The
                // existence list is given because the call refuses to run without it.
                r.valuesWanted = 0;
            },
            [](Args &a, TQStatusList *s) {
                TQBooleanList exists{};
                return TQIGetMultipleEntries(&a.control, "Form", &a.idLists, &a.fields, &exists,
                                             nullptr, s);
            }),
        request_case<TqGetEntryBLOB12In>(
            "TQIGetEntryBLOB", TQI_WORD_GET_ENTRY_BLOB, xdr_TqGetEntryBLOB12In,
            [](Args &a, TqGetEntryBLOB12In &r) {
                r.schema = const_cast<char *>("Form");
                r.entryId = a.ids;
                r.fieldId = 536870920;
            },
            [](Args &a, TQStatusList *s) {
                TQLocStruct loc{};
                // The kind must be set before the call: any locator kind but a buffer is refused
                // before the host is reached, and there would be no request to compare.
                loc.locType = TQ_LOC_BUFFER;
                return TQIGetEntryBLOB(&a.control, "Form", &a.ids, 536870920, &loc, s);
            }),
    };
}

// Runs each row against a new fixture and new arguments, so nothing one call changes can reach the
// next. The request is encoded inside the handler, because the frame that holds it belongs to the
// running call.
TEST(TqiEntryRequests, FilledAsARemoteClientsRequest) {
    for (const RequestCase &k : request_cases()) {
        SCOPED_TRACE(k.name);
        fake::Fixture f;
        f.install_resolved();
        Args args;
        Bytes received;
        const void *receivedIds = nullptr;
        f.host.handlers[k.word] = [&](void *request, void *) {
            // Taken as bytes while the request is still alive; what is compared afterwards no
            // longer depends on the call's memory.
            received = k.encodeReceived(request);
            // Lists are the frame's own copies, not the caller's arrays.
            receivedIds = static_cast<TqGetEntry12In *>(request)->entryId.items;
            // Zero reports failure, so the reply can stay unfilled. The expected request is built
            // after the call from the same args, and so relies on a failed call leaving the
            // control record as it was sent.
            return 0;
        };
        TQStatusList status{};
        k.run(args, &status);
        // Guards the comparison below: if the handler did not run or the codec failed, an empty
        // result on both sides would otherwise pass.
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received, k.expected(args));
        EXPECT_EQ(k.roundTrip(received), received);
        // The multiple-entries call is excluded because it gives the host the caller's own outer
        // array, which the GetMultipleEntries case checks for.
        if (k.word != TQI_WORD_GET_MULTIPLE_ENTRIES && receivedIds != nullptr) {
            EXPECT_NE(receivedIds, static_cast<const void *>(args.idItems));
        }
        // The caller's lists are unchanged.
        EXPECT_EQ(args.ids.count, 2u);
        EXPECT_STREQ(args.valueItems[0].value.u.charVal, "value");
        FreeTQStatusList(&status, 0);
    }
}

// The host's records of the calls whose messages have no codec here.
struct ServiceRequest {
    // Handlers reach these records through a void pointer and a cast, so the compiler cannot check
    // them. Order and types of the members must agree with the records the entry calls pass to the
    // host, or the handlers read and write the wrong places.
    TqControlStruct12 control;
    char *schema;
    TqEntryIdList entryId;
    TqFieldValueList inputValues;
    TqInternalIdList wantedFields;
    unsigned int serviceOption;
};
// The handler allocates outputValues.items with calloc. Ownership passes to the call, which either
// moves the list to the caller's out-parameter or releases it.
struct ServiceReply {
    TqControlStruct12 control;
    TqFieldValueList outputValues;
    TqStatusList6 status;
};
struct ProcessRequest {
    TqControlStruct12 control;
    char *command;
    unsigned int waitOption;
};
// outputLength counts the bytes in output and says nothing about a terminator; the block may end
// without one.
struct ProcessReply {
    TqControlStruct12 control;
    int result;
    unsigned int outputLength;
    char *output;
    TqStatusList6 status;
};
// bytes starts with an eight-byte header, a compression flag and a stated length, followed by the
// payload. length covers the header too, so a 12-byte payload arrives with length 20.
struct BlobReply {
    TqControlStruct12 control;
    unsigned int length;
    char *bytes;
    TqStatusList6 status;
};
// entries is a pointer to a list record allocated on its own, unlike the replies that hold their
// list inline. Handing the list out thus moves the contents and leaves the outer record for the
// call to release.
struct ListWithFieldsReply {
    TqControlStruct12 control;
    TqEntryListFieldValueList6 *entries;
    unsigned int matchCount;
    TqStatusList6 status;
};

// Checks the request member by member, by encoding each list with its own codec, since there is no
// codec for the whole message to compare with.
TEST(TqiEntryRequests, ServiceEntryMembers) {
    fake::Fixture f;
    f.install_resolved();
    Args a;
    Bytes ids, inputs, wanted, controlBytes;
    // 9 is neither of the two values the call sends, so a handler that did not run cannot pass for
    // a flag of 0 or 1.
    unsigned option = 9;
    const char *schema = nullptr;
    f.host.handlers[TQI_WORD_SERVICE_ENTRY] = [&](void *request, void *reply) {
        auto *r = static_cast<ServiceRequest *>(request);
        // Kept as a pointer on purpose: the comparison with form below is by address and shows
        // that the schema name is passed through without a copy.
        schema = r->schema;
        controlBytes = encode(xdr_TqControlStruct12, &r->control);
        ids = encode(xdr_TqEntryIdList, &r->entryId);
        inputs = encode(xdr_TqFieldValueList, &r->inputValues);
        wanted = encode(xdr_TqInternalIdList, &r->wantedFields);
        option = r->serviceOption;
        auto *rep = static_cast<ServiceReply *>(reply);
        rep->outputValues.count = 1;
        // Allocated with calloc because the receiver releases it with free. The zeroed value also
        // holds no nested pointer, which is why freeing the array alone is enough at the end.
        rep->outputValues.items =
            static_cast<TqFieldValueStruct *>(std::calloc(1, sizeof(TqFieldValueStruct)));
        rep->outputValues.items[0].fieldId = 5;
        return 1;
    };
    const char *form = "Form";
    TQFieldValueList out{};
    TQStatusList status{};
    // Taken before the call, because a successful call writes the reply's control block back into
    // a.control, and this handler leaves that block unfilled.
    TqControlStruct12 block = client_block(a.control);
    EXPECT_EQ(TQIServiceEntry(&a.control, form, &a.ids, &a.values, &a.fields, &out, &status), 0u);
    EXPECT_EQ(schema, form);
    EXPECT_EQ(controlBytes, encode(xdr_TqControlStruct12, &block));
    EXPECT_EQ(ids, encode(xdr_TqEntryIdList, &a.ids));
    EXPECT_EQ(inputs, encode(xdr_TqFieldValueList, &a.values));
    EXPECT_EQ(wanted, encode(xdr_TqInternalIdList, &a.fields));
    EXPECT_EQ(option, 1u);
    ASSERT_EQ(out.count, 1u);
    EXPECT_EQ(out.items[0].fieldId, 5u);
    std::free(out.items);
    // Without the out-parameter the flag is 0 and the values are released.
    EXPECT_EQ(TQIServiceEntry(&a.control, form, nullptr, nullptr, nullptr, nullptr, &status), 0u);
    EXPECT_EQ(option, 0u);
}

// ---- Results handed back ----------------------------------------------------------

TEST(TqiEntryResults, GetEntryMovesTheValuesOut) {
    // The handler returns one text value, so both ways out are exercised with nested memory: the
    // list moved to the caller, and the same list dropped when the caller passes no out-parameter.
    fake::Fixture f;
    f.install_resolved();
    unsigned wanted = 9;
    f.host.handlers[TQI_WORD_GET_ENTRY] = [&](void *request, void *reply) {
        wanted = static_cast<TqGetEntry12In *>(request)->valuesWanted;
        auto *rep = static_cast<TqGetEntry12Out *>(reply);
        rep->values.count = 1;
        rep->values.items = static_cast<TqFieldValueStruct *>(std::calloc(1, sizeof(TqFieldValueStruct)));
        rep->values.items[0].value.dataType = TQ_DATA_TYPE_CHAR;
        rep->values.items[0].value.u.charVal = fake::owned("text");
        return 1;
    };
    Args a;
    TQFieldValueList out{};
    TQStatusList status{};
    EXPECT_EQ(TQIGetEntry(&a.control, "Form", &a.ids, nullptr, &out, &status), 0u);
    EXPECT_EQ(wanted, 1u);
    ASSERT_EQ(out.count, 1u);
    EXPECT_STREQ(out.items[0].value.u.charVal, "text");
    // Freed through the codec and not with a plain free, since the text inside the value is an
    // allocation of its own beside the array.
    slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(xdr_TqFieldValueList), &out);
    // Not asked for: the reply's values are released.
    EXPECT_EQ(TQIGetEntry(&a.control, "Form", &a.ids, nullptr, nullptr, &status), 0u);
    EXPECT_EQ(wanted, 0u);
}

// One handler serves both calls and both outcomes: ran is captured by reference, so changing it
// later switches the handler from success to failure.
TEST(TqiEntryResults, CreateAndMergeHandBackATerminatedId) {
    fake::Fixture f;
    f.install_resolved();
    int ran = 1;
    auto handler = [&](void *, void *reply) {
        // Fills all 16 bytes and leaves no terminator, so the call has to end the text itself. The
        // expected result is therefore 15 letters, the sixteenth byte being given up for the
        // terminator.
        std::memset(static_cast<TqCreateEntry12Out *>(reply)->entryId, 'A', 16);
        return ran;
    };
    f.host.handlers[TQI_WORD_CREATE_ENTRY] = handler;
    f.host.handlers[TQI_WORD_MERGE_ENTRY] = handler;
    Args a;
    char id[16];
    TQStatusList status{};
    // The filler makes every outcome visible: without a write by the call, the buffer would still
    // start with x.
    std::memset(id, 'x', sizeof id);
    EXPECT_EQ(TQICreateEntry(&a.control, "Form", &a.values, id, &status), 0u);
    EXPECT_EQ(std::string(id), std::string(15, 'A'));
    std::memset(id, 'x', sizeof id);
    EXPECT_EQ(TQIMergeEntry(&a.control, "Form", nullptr, 3, id, &status), 0u);
    EXPECT_EQ(std::string(id), std::string(15, 'A'));
    // Failure, or no status list: the buffer holds the empty text.
    ran = 0;
    std::memset(id, 'x', sizeof id);
    // The handler writes the letters even when it reports failure, so an empty text here means
    // that the id of a failed reply is not passed on.
    EXPECT_EQ(TQICreateEntry(&a.control, "Form", &a.values, id, &status), 2u);
    EXPECT_EQ(id[0], '\0');
    FreeTQStatusList(&status, 0);
    std::memset(id, 'x', sizeof id);
    // With no status list to report into, the result is 4 and not 2, and the id buffer is still
    // emptied.
    EXPECT_EQ(TQIMergeEntry(&a.control, "Form", &a.values, 3, id, nullptr), 4u);
    EXPECT_EQ(id[0], '\0');
}

// An empty list and a null one both count as nothing to set: the call returns 0 and the host
// records no event at all.
TEST(TqiEntryResults, SetEntryWithoutValuesCallsNothing) {
    fake::Fixture f;
    f.install_resolved();
    Args a;
    TQStatusList status{};
    TQAddErrorMessage(&status, 2, 300, nullptr);
    // A shallow copy that keeps hold of the entry's memory. The call resets the list to empty
    // without releasing its items, so the entry can be freed through held at the end, and would be
    // lost without it.
    TQStatusList held = status;
    TQFieldValueList empty{};
    EXPECT_EQ(TQISetEntry(&a.control, "Form", &a.ids, &empty, 0, 0, &status), 0u);
    EXPECT_EQ(status.count, 0u);
    EXPECT_EQ(TQISetEntry(&a.control, "Form", &a.ids, nullptr, 0, 0, &status), 0u);
    EXPECT_TRUE(f.host.take().empty());
    FreeTQStatusList(&held, 0);
}

TEST(TqiEntryResults, GetListEntryHandsTheListAndMatches) {
    fake::Fixture f;
    f.install_resolved();
    // Captured by reference, so the second call below gets a reply with no rows from the same
    // handler.
    unsigned rows = 2;
    unsigned countWanted = 9;
    f.host.handlers[TQI_WORD_GET_LIST_ENTRY] = [&](void *request, void *reply) {
        countWanted = static_cast<TqGetListEntry12In *>(request)->countWanted;
        auto *rep = static_cast<TqGetListEntry12Out *>(reply);
        rep->matchCount = 17;
        rep->entries.count = rows;
        if (rows != 0) {
            rep->entries.items =
                static_cast<TqEntryListStruct8 *>(std::calloc(rows, sizeof(TqEntryListStruct8)));
            // Just the second row gets a text, which shows that the array arrives in order and
            // that a null description is accepted.
            rep->entries.items[1].description = fake::owned("second");
        }
        return 1;
    };
    Args a;
    TQEntryListList out{};
    // A stale count, there to show that the call overwrites what the caller left in the
    // out-parameter.
    out.count = 5;
    unsigned matches = 0;
    TQStatusList status{};
    EXPECT_EQ(TQIGetListEntry(&a.control, "Form", nullptr, nullptr, nullptr, 0, 0, 0, &out, &matches,
                              &status),
              0u);
    EXPECT_EQ(countWanted, 1u);
    EXPECT_EQ(matches, 17u);
    ASSERT_EQ(out.count, 2u);
    EXPECT_STREQ(out.items[1].description, "second");
    slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(xdr_TqEntryListList8), &out);
    // With no rows the caller must get count 0 and a null pointer, although the same out-parameter
    // held two rows before. The handler still reports 17 matches, which the call drops because the
    // caller passes null for them.
    rows = 0;
    EXPECT_EQ(TQIGetListEntry(&a.control, "Form", nullptr, nullptr, nullptr, 0, 0, 0, &out, nullptr,
                              &status),
              0u);
    EXPECT_EQ(countWanted, 0u);
    EXPECT_EQ(out.count, 0u);
    EXPECT_EQ(out.items, nullptr);
}

TEST(TqiEntryResults, GetListEntryWithFieldsTakesTheRecord) {
    fake::Fixture f;
    f.install_resolved();
    f.host.handlers[TQI_WORD_GET_LIST_ENTRY_WITH_FIELDS] = [&](void *, void *reply) {
        auto *rep = static_cast<ListWithFieldsReply *>(reply);
        rep->matchCount = 3;
        // Three nested allocations: the record, its one row, and that row's one id. The caller
        // ends up owning the row and the id, the record stays with the call.
        rep->entries =
            static_cast<TqEntryListFieldValueList6 *>(std::calloc(1, sizeof(TqEntryListFieldValueList6)));
        rep->entries->count = 1;
        rep->entries->items = static_cast<TqEntryListFieldValueStruct6 *>(
            std::calloc(1, sizeof(TqEntryListFieldValueStruct6)));
        rep->entries->items[0].entryIds.count = 1;
        rep->entries->items[0].entryIds.items =
            static_cast<TqEntryIdType *>(std::calloc(1, sizeof(TqEntryIdType)));
        return 1;
    };
    Args a;
    TQEntryListFieldValueList out{};
    unsigned matches = 0;
    TQStatusList status{};
    EXPECT_EQ(TQIGetListEntryWithFields(&a.control, "Form", &a.qualifier, &a.listFields, &a.sort, 0,
                                        0, 0, &out, &matches, &status),
              0u);
    EXPECT_EQ(matches, 3u);
    ASSERT_EQ(out.count, 1u);
    // Releases the row and its id list. out itself is on the stack and is not freed.
    slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(xdr_TqEntryListFieldValueList6), &out);
    // Without the out-parameter the record is released whole.
    EXPECT_EQ(TQIGetListEntryWithFields(&a.control, "Form", nullptr, nullptr, nullptr, 0, 0, 0,
                                        nullptr, nullptr, &status),
              0u);
    // Failure text as the call has always reported it.
    f.host.handlers[TQI_WORD_GET_LIST_ENTRY_WITH_FIELDS] = [](void *, void *) { return 0; };
    EXPECT_EQ(TQIGetListEntryWithFields(&a.control, "Form", nullptr, nullptr, nullptr, 0, 0, 0, &out,
                                        nullptr, &status),
              2u);
    EXPECT_STREQ(status.items[0].appendedText, "TQIGetListEntryEithFields");
    FreeTQStatusList(&status, 0);
}

TEST(TqiEntryResults, GetMultipleEntries) {
    fake::Fixture f;
    f.install_resolved();
    // Remembers where the outer list lived, so the check below can tell by address that it was
    // shared with the host and not copied.
    const void *sharedItems = nullptr;
    f.host.handlers[TQI_WORD_GET_MULTIPLE_ENTRIES] = [&](void *request, void *reply) {
        sharedItems = static_cast<TqGetMultipleEntries12In *>(request)->entryIds.items;
        auto *rep = static_cast<TqGetMultipleEntries12Out *>(reply);
        rep->exists.count = 2;
        rep->exists.items = static_cast<TqBoolean *>(std::calloc(2, 1));
        rep->exists.items[1] = 1;
        rep->valueLists.count = 2;
        rep->valueLists.items = static_cast<TqFieldValueList *>(std::calloc(2, sizeof(TqFieldValueList)));
        return 1;
    };
    Args a;
    TQBooleanList exists{};
    TQFieldValueListList lists{};
    TQStatusList status{};
    EXPECT_EQ(TQIGetMultipleEntries(&a.control, "Form", &a.idLists, &a.fields, &exists, &lists,
                                    &status),
              0u);
    EXPECT_EQ(sharedItems, static_cast<const void *>(a.idListItems));
    ASSERT_EQ(exists.count, 2u);
    EXPECT_EQ(exists.items[1], 1);
    EXPECT_EQ(lists.count, 2u);
    // A plain free is enough for both lists, because the value lists in the reply were zeroed and
    // hold nothing nested.
    std::free(exists.items);
    std::free(lists.items);
    // No existence list: entry 292, nothing called, the value lists zeroed.
    f.host.take();
    // A stale count again: even a refused call has to leave this out-parameter empty.
    lists.count = 7;
    EXPECT_EQ(TQIGetMultipleEntries(&a.control, "Form", &a.idLists, nullptr, nullptr, &lists, &status),
              2u);
    EXPECT_EQ(status.items[0].messageNum, 292);
    EXPECT_EQ(lists.count, 0u);
    EXPECT_TRUE(f.host.take().empty());
    FreeTQStatusList(&status, 0);
}

// Covers a command with its result and output taken, the same with neither asked for, and a
// missing command.
TEST(TqiEntryResults, ExecuteProcess) {
    fake::Fixture f;
    f.install_resolved();
    unsigned wait = 9;
    const char *command = nullptr;
    bool terminated = true;
    f.host.handlers[TQI_WORD_EXECUTE_PROCESS] = [&](void *request, void *reply) {
        auto *r = static_cast<ProcessRequest *>(request);
        wait = r->waitOption;
        command = r->command;
        auto *rep = static_cast<ProcessReply *>(reply);
        rep->result = -7;
        // An output block with or without its terminator.
        rep->outputLength = terminated ? 4 : 3;
        rep->output = static_cast<char *>(std::malloc(rep->outputLength));
        std::memcpy(rep->output, "out", rep->outputLength);
        return 1;
    };
    Args a;
    int rc = 0;
    char *out = nullptr;
    TQStatusList status{};
    const char *line = "echo";
    for (bool t : {true, false}) {
        terminated = t;
        EXPECT_EQ(TQIExecuteProcess(&a.control, line, &rc, &out, &status), 0u);
        // Compared by address: the command line is passed to the host without a copy.
        EXPECT_EQ(command, line);
        EXPECT_EQ(wait, 1u);
        EXPECT_EQ(rc, -7);
        EXPECT_STREQ(out, "out");
        std::free(out);
        out = nullptr;
    }
    // With no place for the result or the output, the wait flag goes out as 0. The handler still
    // returns an output block, which is left to the call to release.
    EXPECT_EQ(TQIExecuteProcess(&a.control, line, nullptr, nullptr, &status), 0u);
    EXPECT_EQ(wait, 0u);
    // Drops the events of the calls above, so the loop below looks at the refused call alone.
    f.host.take();
    EXPECT_EQ(TQIExecuteProcess(&a.control, nullptr, &rc, &out, &status), 2u);
    EXPECT_EQ(status.items[0].messageNum, 117);
    // Other kinds of event are allowed here; what must not happen is a procedure call to the host.
    for (const auto &e : f.host.take()) EXPECT_NE(e.kind, fake::Ev::kProc);
    FreeTQStatusList(&status, 0);
}

// ---- Large objects ---------------------------------------------------------------

Bytes blob(uint32_t compressed, uint32_t length, const Bytes &payload) {
    // Builds a large-object reply: four bytes of flag, four bytes of stated length, then the
    // payload. The length is a parameter and is not taken from the payload, so a case can make the
    // two disagree.
    Bytes b(8 + payload.size());
    for (int i = 0; i < 4; ++i) {
        // Writes both numbers with the highest byte first, by shifts of 24, 16, 8 and 0. A stated
        // length of 40 thus becomes the bytes 0, 0, 0, 40 at positions 4 to 7.
        b[i] = static_cast<unsigned char>(compressed >> (24 - 8 * i));
        b[4 + i] = static_cast<unsigned char>(length >> (24 - 8 * i));
    }
    for (size_t i = 0; i < payload.size(); ++i) b[8 + i] = payload[i];
    return b;
}

TEST(TqiEntryBlob, Cases) {
    const Bytes plain = {'l', 'a', 'r', 'g', 'e', ' ', 'o', 'b', 'j', 'e', 'c', 't'};
    unsigned char *packed = nullptr;
    uint32_t packedSize = 0;
    // The packed form is made at run time, so the cases do not depend on the exact bytes the
    // compressor produces.
    ASSERT_EQ(TQCompressMemToMem(6, plain.data(), static_cast<uint32_t>(plain.size()), &packed,
                                 &packedSize),
              0);
    const Bytes compressed(packed, packed + packedSize);
    std::free(packed);
    // Keeps the first 12 bytes of the packed form, which must be at least that long, and alters
    // the last one kept. The start still marks the data as compressed, so it is taken for
    // unpacking, which then fails, and not for stored data.
    Bytes truncated(compressed.begin(), compressed.begin() + 12);
    truncated[11] ^= 0x5A;
    // The stated length acts as an upper limit and not as the size. A 12-byte payload stated as 40
    // comes back as 12 bytes, while the same payload stated as 4 is refused. A reply of three
    // bytes is refused because it cannot hold the eight-byte header; a bare header is a valid
    // empty object.
    struct Case {
        const char *name;
        Bytes reply;
        // Makes the handler report success while leaving the reply without any bytes, which the
        // call has to treat as an error of its own.
        bool replyNull;
        int number;           // 0: success
        const char *text;
        // Compared for successful cases alone; the failing ones leave it empty.
        Bytes want;
    } cases[] = {
        {"plain", blob(0, 12, plain), false, 0, nullptr, plain},
        {"plain, stated length larger", blob(0, 40, plain), false, 0, nullptr, plain},
        {"compressed", blob(1, static_cast<uint32_t>(compressed.size()), compressed), false, 0,
         nullptr, plain},
        {"header only", blob(0, 0, {}), false, 0, nullptr, {}},
        {"short header", Bytes{0, 0, 0}, false, 160, "TQIGetEntryBlob", {}},
        {"payload above stated length", blob(0, 4, plain), false, 160, "TQIGetEntryBlob", {}},
        // Data flagged compressed that is not in the compressed form is
        // stored data, handed back as it is.
        {"stored form", blob(1, 12, plain), false, 0, nullptr, plain},
        {"not decompressible", blob(1, 12, truncated), false, 160, "TQIGetEntryBlob", {}},
        {"no bytes", {}, true, 9905, "TQIGetEntryBLOB -- output buffer NULL", {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        fake::Fixture f;
        f.install_resolved();
        f.host.handlers[TQI_WORD_GET_ENTRY_BLOB] = [&](void *, void *reply) {
            auto *rep = static_cast<BlobReply *>(reply);
            // Differs from the value the caller sends, so the checks below can tell whether the
            // reply's control block was written back.
            rep->control.cacheId = 5;
            if (!k.replyNull) {
                rep->length = static_cast<unsigned>(k.reply.size());
                rep->bytes = static_cast<char *>(std::malloc(k.reply.size()));
                std::memcpy(rep->bytes, k.reply.data(), k.reply.size());
            }
            return 1;
        };
        Args a;
        TQLocStruct loc{};
        loc.locType = TQ_LOC_BUFFER;
        TQStatusList status{};
        const unsigned r = TQIGetEntryBLOB(&a.control, "Form", &a.ids, 7, &loc, &status);
        if (k.number == 0) {
            EXPECT_EQ(r, 0u);
            EXPECT_EQ(a.control.cacheId, 5);
            // ASSERT is used for the size and the pointer because the lines after them read
            // through the buffer.
            ASSERT_EQ(loc.u.buf.length, k.want.size());
            ASSERT_NE(loc.u.buf.buffer, nullptr);
            EXPECT_EQ(Bytes(loc.u.buf.buffer, loc.u.buf.buffer + loc.u.buf.length), k.want);
            // The buffer holds one byte more than length says, a terminator, so text can be used
            // as a string directly. This also explains why an empty object still comes with a
            // non-null buffer.
            EXPECT_EQ(loc.u.buf.buffer[loc.u.buf.length], '\0');
            std::free(loc.u.buf.buffer);
        } else {
            EXPECT_EQ(r, 2u);
            ASSERT_EQ(status.count, 1u);
            EXPECT_EQ(status.items[0].messageNum, k.number);
            EXPECT_STREQ(status.items[0].appendedText, k.text);
            EXPECT_EQ(loc.u.buf.buffer, nullptr);
            EXPECT_EQ(loc.u.buf.length, 0u);
            // 11 is the cacheId the caller started with. The handler reported success and set 5,
            // so the control block is written back after the data has been unpacked and not
            // before.
            EXPECT_EQ(a.control.cacheId, 11);
        }
        FreeTQStatusList(&status, 0);
    }
}

// The kind of the locator is checked first, and the message tells the caller which kind is
// accepted.
TEST(TqiEntryBlob, LocatorOfAnotherKindIsRefusedWithoutAHostCall) {
    fake::Fixture f;
    f.install_resolved();
    Args a;
    TQLocStruct loc{};
    loc.locType = TQ_LOC_FILENAME;
    TQStatusList status{};
    EXPECT_EQ(TQIGetEntryBLOB(&a.control, "Form", &a.ids, 7, &loc, &status), 2u);
    EXPECT_EQ(status.items[0].messageNum, 8700);
    EXPECT_STREQ(status.items[0].appendedText, "Must be TQ_LOC_BUFFER");
    for (const auto &e : f.host.take()) EXPECT_NE(e.kind, fake::Ev::kProc);
    FreeTQStatusList(&status, 0);
}

TEST(TqiEntryBlob, FailureMergesTheHostsEntries) {
    fake::Fixture f;
    f.install_resolved();
    f.host.handlers[TQI_WORD_GET_ENTRY_BLOB] = [](void *, void *reply) {
        auto *rep = static_cast<BlobReply *>(reply);
        fake::set_status(&rep->status, {{1, 3}});
        // A failing host may still return a block. Nothing in this case frees it, so it is left to
        // the call.
        rep->length = 3;
        rep->bytes = static_cast<char *>(std::malloc(3));
        return 0;
    };
    Args a;
    TQLocStruct loc{};
    loc.locType = TQ_LOC_BUFFER;
    TQStatusList status{};
    EXPECT_EQ(TQIGetEntryBLOB(&a.control, "Form", &a.ids, 7, &loc, &status), 2u);
    ASSERT_EQ(status.count, 2u);
    // The call's own entry comes first and the host's follows it.
    EXPECT_EQ(status.items[0].messageNum, 9905);
    EXPECT_EQ(status.items[1].messageNum, 3);
    FreeTQStatusList(&status, 0);
}

// ---- Copies and memory -------------------------------------------------------------

// A host that notes how many items the request's list holds.
template <class Request, class List>
fake::Handler note_count(unsigned &seen, List Request::*list) {
    // seen is captured by reference and must outlive the installed handler. The pointer to member
    // picks which list of the request to count, so one template serves requests of different
    // types. The reply is left untouched.
    return [&seen, list](void *q, void *) {
        seen = (static_cast<Request *>(q)->*list).count;
        return 1;
    };
}

// Every allocation of a call in turn fails: a failing copy ends the call
// with 300 before the host is called, with nothing added; no path leaks.
TEST(TqiEntryMemory, AllocationFailureAtEachStep) {
    fake::Fixture f;
    f.install_resolved();
    f.host.handlers[TQI_WORD_GET_ENTRY] = [](void *, void *) { return 1; };
    f.host.handlers[TQI_WORD_GET_LIST_ENTRY] = [](void *, void *) { return 1; };
    // The hosts of the calls below note how many field values (or field
    // ids) their request holds: a host that is called sees the whole list.
    constexpr unsigned kNotCalled = ~0u;
    // The starting value cannot be mistaken for a count seen here, which is 2 or 3, so it tells
    // "host not reached" apart from "host reached with an empty list".
    unsigned seen = kNotCalled;
    f.host.handlers[TQI_WORD_SET_ENTRY] = note_count(seen, &TqSetEntry12In::values);
    f.host.handlers[TQI_WORD_CREATE_ENTRY] = note_count(seen, &TqCreateEntry12In::values);
    f.host.handlers[TQI_WORD_MERGE_ENTRY] = note_count(seen, &TqMergeEntry12In::values);
    f.host.handlers[TQI_WORD_SERVICE_ENTRY] = note_count(seen, &TqServiceEntry12In::inputValues);
    f.host.handlers[TQI_WORD_GET_MULTIPLE_ENTRIES] =
        note_count(seen, &TqGetMultipleEntries12In::fieldIds);
    Args a;
    char entryId[16];
    const std::vector<std::pair<const char *, std::function<unsigned(TQStatusList *)>>> calls = {
        {"GetEntry", [&](TQStatusList *s) {
             return TQIGetEntry(&a.control, "Form", &a.ids, &a.fields, nullptr, s);
         }},
        {"GetListEntry", [&](TQStatusList *s) {
             // Can go out of scope without being freed, because this host reports success without
             // filling in a list.
             TQEntryListList out{};
             return TQIGetListEntry(&a.control, "Form", &a.qualifier, &a.listFields, &a.sort, 0, 0,
                                    0, &out, nullptr, s);
         }},
        // The field values and field ids of these calls are copied as the
        // others are: a failed copy never reaches the host as an empty list.
        {"SetEntry", [&](TQStatusList *s) {
             return TQISetEntry(&a.control, "Form", &a.ids, &a.values, 0, 0, s);
         }},
        {"CreateEntry", [&](TQStatusList *s) {
             const unsigned r = TQICreateEntry(&a.control, "Form", &a.values, entryId, s);
             // Checked just for the copy failure, since the sweep also produces runs with other
             // results. A caller must find an empty id there, not what an earlier run left.
             if (r == 300) {
                 EXPECT_EQ(entryId[0], '\0');
             }
             return r;
         }},
        {"MergeEntry", [&](TQStatusList *s) {
             const unsigned r = TQIMergeEntry(&a.control, "Form", &a.values, 0, entryId, s);
             if (r == 300) {
                 EXPECT_EQ(entryId[0], '\0');
             }
             return r;
         }},
        {"ServiceEntry", [&](TQStatusList *s) {
             return TQIServiceEntry(&a.control, "Form", &a.ids, &a.values, &a.fields, nullptr, s);
         }},
        {"GetMultipleEntries", [&](TQStatusList *s) {
             TQBooleanList exists{};
             return TQIGetMultipleEntries(&a.control, "Form", &a.idLists, &a.fields, &exists,
                                          nullptr, s);
         }},
    };
    for (const auto &[name, call] : calls) {
        // The sweep repeats the call with a different allocation failing and counts the runs that
        // ended in a copy failure. The last argument looks at what the host saw and resets seen,
        // so that a count from one run cannot be taken for the next.
        const unsigned copyFailures = fake::copy_failure_sweep(f.host, name, 40, call, [&] {
            if (seen != kNotCalled) {
                // The multiple-entries call is counted by its field ids, of which there are 3; the
                // others by their field values, of which there are 2. GetEntry and GetListEntry do
                // not touch seen, so the check passes them by.
                EXPECT_EQ(seen, std::string(name) == "GetMultipleEntries" ? 3u : 2u);
            }
            seen = kNotCalled;
        });
        // Without this, a sweep in which no copy ever failed would pass without having checked
        // anything.
        EXPECT_GE(copyFailures, 1u) << name;
    }
}

// ---- Entry-id lists ----------------------------------------------------------------

TEST(TqiEntryIds, SameTQEntryIdList) {
    // x and y hold the same ids in different arrays, so a match between them has to come from the
    // contents and not from the address.
    TqEntryIdType x[2] = {"000000000000001", "000000000000002"};
    TqEntryIdType y[2] = {"000000000000001", "000000000000002"};
    TqEntryIdType swapped[2] = {"000000000000002", "000000000000001"};
    TqEntryIdType unterminated[1];
    TqEntryIdType unterminated2[1];
    // No terminator anywhere in the 16 bytes, so a comparison that looked for one would run past
    // the end of the array.
    std::memset(unterminated, 'Z', sizeof unterminated);
    std::memset(unterminated2, 'Z', sizeof unterminated2);
    // swapped shows that order counts. one is a prefix of the first list, so it can differ from it
    // by count alone.
    TQEntryIdList a{2, x}, b{2, y}, c{2, swapped}, one{1, x}, empty1{}, empty2{};
    TQEntryIdList u1{1, unterminated}, u2{1, unterminated2};
    EXPECT_EQ(SameTQEntryIdList(&a, &b), 1);
    EXPECT_EQ(SameTQEntryIdList(&a, &c), 0);
    EXPECT_EQ(SameTQEntryIdList(&a, &one), 0);
    EXPECT_EQ(SameTQEntryIdList(&empty1, &empty2), 1);
    EXPECT_EQ(SameTQEntryIdList(&a, nullptr), 0);
    // Two missing lists are not the same, although two empty ones are: a null argument gives 0
    // whatever the other one is.
    EXPECT_EQ(SameTQEntryIdList(nullptr, nullptr), 0);
    // Ids that fill their 16 bytes are compared within them.
    EXPECT_EQ(SameTQEntryIdList(&u1, &u2), 1);
}

}  // namespace

// ---- Multi-schema query ------------------------------------------------------------

namespace {

// The arguments of a multi-schema query: one form source, one selected
// field, a field qualifier, one sort entry, a second field and a second
// qualifier relating a field to a text.
struct QueryArgs {
    // As in Args, the lists point at arrays inside the object, and the second qualifier reaches
    // relation and text the same way. It must be used in place and not copied.
    TQMultiSchemaFuncQueryFromStruct sourceItems[1] = {};
    TQMultiSchemaFuncQueryFromList sources{1, sourceItems};
    TqMultiSchemaFieldFuncStruct fieldItems[1] = {};
    TQMultiSchemaFieldFuncList fields{1, fieldItems};
    TQMultiSchemaQualifierStruct qualifier{};
    TqMultiSchemaSortStruct17 sortItems[1] = {};
    TQMultiSchemaSortList sort{1, sortItems};
    TqMultiSchemaFieldIdStruct17 secondItems[1] = {};
    TQMultiSchemaFieldIdList secondFields{1, secondItems};
    TQMultiSchemaFuncRelOpStruct relation{};
    TQMultiSchemaFuncQualifierStruct secondQualifier{};
    char text[5] = "open";
    QueryArgs() {
        std::strcpy(sourceItems[0].source.u.schemaName, "Form");
        // The alias names the source. The fields, both qualifiers and the sort entry below refer
        // to it by the same text, so they have to change together.
        std::strcpy(sourceItems[0].queryAlias, "f");
        std::strcpy(fieldItems[0].queryAlias, "f");
        fieldItems[0].fieldId = 7;
        fieldItems[0].funcId = 2;
        qualifier.operation = 5;
        std::strcpy(qualifier.u.field.queryAlias, "f");
        qualifier.u.field.fieldId = 8;
        std::strcpy(sortItems[0].field.queryAlias, "f");
        sortItems[0].field.fieldId = 7;
        sortItems[0].sortOrder = 2;
        std::strcpy(secondItems[0].queryAlias, "f");
        secondItems[0].fieldId = 9;
        relation.operation = 1;
        // The tag says which union member of the operand is in use: here 1 goes with the field,
        // and 2 below with the value.
        relation.operand1.tag = 1;
        std::strcpy(relation.operand1.u.fieldFunc.queryAlias, "f");
        relation.operand1.u.fieldFunc.fieldId = 9;
        relation.operand2.tag = 2;
        relation.operand2.u.value.dataType = TQ_DATA_TYPE_CHAR;
        relation.operand2.u.value.u.charVal = text;
        secondQualifier.operation = 4;
        // The deepest chain in the arguments: qualifier, relation, second operand, text. A full
        // copy for the host has to follow each of these pointers.
        secondQualifier.u.relOp = &relation;
    }
};

// Fixes the range and the locale flag at 10, 50 and 1; the expected request further down repeats
// these numbers. rows and matches may be null, which is how the cases ask for neither.
unsigned run_query(Args &a, QueryArgs &q, TQMultiSchemaFieldFuncValueListList *rows,
                   unsigned *matches, TQStatusList *status) {
    return TQIGetListEntryWithMultiSchemaFields(&a.control, &q.sources, &q.fields, &q.qualifier,
                                                &q.sort, 10, 50, 1, &q.secondFields,
                                                &q.secondQualifier, rows, matches, status);
}

// Rows of one cell: the field and a text value.
TQMultiSchemaFieldFuncValueListList *one_row(const char *text) {
    // Each level is a separate allocation, the outer record included, because the reply holds a
    // pointer to it. Everything comes from the malloc family, as the receiver releases it. The
    // zeroed cell leaves its alias empty.
    auto *rows = static_cast<TQMultiSchemaFieldFuncValueListList *>(
        std::calloc(1, sizeof(TQMultiSchemaFieldFuncValueListList)));
    rows->count = 1;
    rows->items = static_cast<TQMultiSchemaFieldFuncValueList *>(
        std::calloc(1, sizeof(TQMultiSchemaFieldFuncValueList)));
    rows->items[0].count = 1;
    rows->items[0].items = static_cast<TQMultiSchemaFieldFuncValueStruct *>(
        std::calloc(1, sizeof(TQMultiSchemaFieldFuncValueStruct)));
    rows->items[0].items[0].field.fieldId = 7;
    rows->items[0].items[0].value.dataType = TQ_DATA_TYPE_CHAR;
    rows->items[0].items[0].value.u.charVal = strdup(text);
    return rows;
}

}  // namespace

TEST(TqiMultiSchema, RequestFilledAsARemoteClientsLayout17Request) {
    fake::Fixture f;
    f.install_resolved();
    Args a;
    QueryArgs q;
    Bytes received;
    const void *receivedSources = nullptr;
    f.host.handlers[TQI_WORD_GET_LIST_ENTRY_WITH_MULTI_SCHEMA_FIELDS] = [&](void *request, void *) {
        auto *r = static_cast<TqGetListEntryWithMultiSchemaFields17In *>(request);
        // Encoded while the call is still running, because the copies in the request belong to the
        // call.
        received = encode(xdr_TqGetListEntryWithMultiSchemaFields17In, r);
        receivedSources = r->sources.items;
        return 1;
    };
    TqGetListEntryWithMultiSchemaFields17In want{};
    want.control = client_block(a.control);   // before the call writes the reply's back
    TQStatusList status{};
    // Starts at 99 so that the 0 expected below must have been written by the call: the handler
    // leaves the match count of its reply at zero.
    unsigned matches = 99;
    ASSERT_EQ(run_query(a, q, nullptr, &matches, &status), 0u);
    // The lists can be filled in after the call, since the call does not change them; the control
    // block above could not.
    want.sources = q.sources;
    want.fields = q.fields;
    want.qualifier = q.qualifier;
    want.sortList = q.sort;
    want.firstEntry = 10;
    want.maxEntries = 50;
    want.localeFlag = 1;
    want.countWanted = 1;
    want.secondFields = q.secondFields;
    want.secondQualifier = q.secondQualifier;
    // Two failed encodings would both be empty and compare equal, so this has to hold first.
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received, encode(xdr_TqGetListEntryWithMultiSchemaFields17In, &want));
    EXPECT_EQ(round_trip(xdr_TqGetListEntryWithMultiSchemaFields17In, received), received);
    // The host had the frame's copies, not the caller's lists.
    EXPECT_NE(receivedSources, static_cast<const void *>(q.sourceItems));
    EXPECT_EQ(matches, 0u);
    // Qualifiers not given are empty ones; no match count asked, none wanted.
    f.host.handlers[TQI_WORD_GET_LIST_ENTRY_WITH_MULTI_SCHEMA_FIELDS] = [&](void *request, void *) {
        auto *r = static_cast<TqGetListEntryWithMultiSchemaFields17In *>(request);
        EXPECT_EQ(r->qualifier.operation, 0u);
        EXPECT_EQ(r->secondQualifier.operation, 0u);
        EXPECT_EQ(r->sources.count, 0u);
        EXPECT_EQ(r->countWanted, 0u);
        received.clear();
        return 1;
    };
    EXPECT_EQ(TQIGetListEntryWithMultiSchemaFields(&a.control, nullptr, nullptr, nullptr, nullptr, 0,
                                                   0, 0, nullptr, nullptr, nullptr, nullptr, &status),
              0u);
    FreeTQStatusList(&status, 0);
}

TEST(TqiMultiSchema, RowsAndMatchesHandedBackAndFailuresReported) {
    fake::Fixture f;
    f.install_resolved();
    f.host.handlers[TQI_WORD_GET_LIST_ENTRY_WITH_MULTI_SCHEMA_FIELDS] = [](void *, void *reply) {
        auto *rep = static_cast<TqGetListEntryWithMultiSchemaFields17Out *>(reply);
        rep->rows = one_row("cell");
        rep->matchCount = 4;
        return 1;
    };
    Args a;
    QueryArgs q;
    TQMultiSchemaFieldFuncValueListList rows{};
    // A stale count, to be replaced by the one row of the reply.
    rows.count = 5;
    unsigned matches = 0;
    TQStatusList status{};
    ASSERT_EQ(run_query(a, q, &rows, &matches, &status), 0u);
    EXPECT_EQ(matches, 4u);
    ASSERT_EQ(rows.count, 1u);
    ASSERT_EQ(rows.items[0].count, 1u);
    EXPECT_STREQ(rows.items[0].items[0].value.u.charVal, "cell");
    // Releases the cells and their texts as well as the arrays; the second argument, 0, goes with
    // rows that live on the stack.
    FreeTQMultiSchemaFieldFuncValueListList(&rows, 0);
    // Without the out-parameter the rows are released whole.
    EXPECT_EQ(run_query(a, q, nullptr, nullptr, &status), 0u);
    // A host failure: its entries merged, then 9905 with the call's name.
    f.host.handlers[TQI_WORD_GET_LIST_ENTRY_WITH_MULTI_SCHEMA_FIELDS] = [](void *, void *reply) {
        auto *rep = static_cast<TqGetListEntryWithMultiSchemaFields17Out *>(reply);
        fake::set_status(&rep->status, {{1, 3}});
        // Rows that come with a failure must not reach the caller: the count set to 5 below has to
        // end up as 0.
        rep->rows = one_row("lost");
        return 0;
    };
    rows.count = 5;
    EXPECT_EQ(run_query(a, q, &rows, &matches, &status), 2u);
    EXPECT_EQ(rows.count, 0u);
    ASSERT_EQ(status.count, 2u);
    // The call's own entry stands at index 0, ahead of the entry the host supplied.
    EXPECT_EQ(status.items[0].messageNum, 9905);
    EXPECT_STREQ(status.items[0].appendedText, "TQIGetListEntryWithMultiSchemaFields");
    EXPECT_EQ(status.items[1].messageNum, 3);
    FreeTQStatusList(&status, 0);
}

// Every allocation of the call in turn fails: a failing copy releases the
// copies made before it and ends the call, before the host, with one error
// numbered 300 naming the call; a host that is called sees whole copies.
TEST(TqiMultiSchema, AllocationFailureAtEachStep) {
    fake::Fixture f;
    f.install_resolved();
    bool complete = false;
    f.host.handlers[TQI_WORD_GET_LIST_ENTRY_WITH_MULTI_SCHEMA_FIELDS] = [&](void *request, void *) {
        auto *r = static_cast<TqGetListEntryWithMultiSchemaFields17In *>(request);
        // Looks at each copied argument down to the text at the end of the second qualifier, so a
        // copy that stopped halfway cannot count as whole.
        complete = r->sources.count == 1 && r->fields.count == 1 && r->sortList.count == 1 &&
                   r->qualifier.operation == 5 && r->secondFields.count == 1 &&
                   r->secondQualifier.operation == 4 && r->secondQualifier.u.relOp != nullptr &&
                   r->secondQualifier.u.relOp->operand2.u.value.u.charVal != nullptr;
        return 1;
    };
    Args a;
    QueryArgs q;
    unsigned copyFailures = 0;
    // Moves the failing allocation one step further on each pass. The bound of 200 is a stop for a
    // loop that would not end by itself; normally the break below leaves it earlier.
    for (long n = 0; n < 200; ++n) {
        SCOPED_TRACE("failing allocation " + std::to_string(n));
        f.host.take();
        complete = false;
        TQStatusList status{};
        // Armed as the last step before the call, so the allocations of the trace text and of
        // take() are not counted.
        alloc_probe::state.fail_in = n;
        const unsigned r = run_query(a, q, nullptr, nullptr, &status);
        // A negative counter means that the failure was used up during the call. It must be read
        // before the next line switches the probe off, which also sets it negative.
        const bool failed = alloc_probe::state.fail_in < 0;
        alloc_probe::state.fail_in = -1;
        bool hostCalled = false;
        for (const auto &e : f.host.take()) hostCalled |= e.kind == fake::Ev::kProc;
        if (hostCalled) {
            EXPECT_TRUE(complete);
        } else if (r == 2 && status.count == 1 && status.items[0].messageNum == 300) {
            ++copyFailures;
            EXPECT_EQ(status.items[0].messageType, 2u);
            EXPECT_STREQ(status.items[0].appendedText, "TQIGetListEntryWithMultiSchemaFields");
        }
        FreeTQStatusList(&status, 0);
        // The call finished without reaching the failing allocation, so every step has been tried.
        // If it makes 12 allocations, n from 0 to 11 fail one each, and n = 12 ends the loop.
        if (!failed) break;
    }
    // Six copies, at least one allocation each.
    EXPECT_GE(copyFailures, 6u);
    // The caller's own text is still intact after all the failed runs, so the clean-up released
    // the copies and not the originals they were made from.
    EXPECT_STREQ(q.secondQualifier.u.relOp->operand2.u.value.u.charVal, "open");
}
