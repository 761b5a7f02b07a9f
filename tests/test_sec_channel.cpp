// The key-exchange messages and the encrypted call and reply wrappers:
// golden bytes from Python, then a whole channel between two of our ends
// (random values, RSA of the pre-master secret, derived keys, bodies both
// ways), with damaged and truncated bodies refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codec_check.h"
#include "sec_oracle.h"
#include "tq/rpcstate.h"
#include "tq/tq.h"

using namespace tqtest;

namespace {

// Checks the encoded form of the key-exchange and encrypted-body messages against bytes from a
// Python script, then uses the same messages to run a whole exchange. In that exchange each
// message is encoded, decoded into a separate block and read from there by the other end, so
// values pass between the ends as they would on the wire. The order is fixed: random values,
// public key, wrapped secret, key derivation, then bodies. The ends hold separate key records, one
// per direction.
const unsigned char kRandom[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
// The built values are released by free mode: every block is allocated.
char *key_block() {
    auto *p = static_cast<char *>(std::malloc(5));
    // Copies the five bytes without a terminator; the length travels in the message's own length
    // field.
    std::memcpy(p, "\x10\x20\x30\x40\x50", 5);
    return p;
}
// A list of one entry. The entry and its text pass to the message that receives the list.
TQStatusList status_list() {
    auto *entry = static_cast<TQStatusStruct *>(std::calloc(1, sizeof(TQStatusStruct)));
    *entry = {2, 9004, strdup("refused"), nullptr};
    return {1, entry};
}

// Hides the message type behind void pointers so that different messages fit in one array. The
// size lets the checker provide a block of the right size, and the lambda casts it back before
// filling it.
template <class M, class F> GoldenCase make(const char *name, int (*codec)(XDR *, M *), F build) {
    return {name, reinterpret_cast<xdrproc_t>(codec), sizeof(M), [build](void *p) { build(*static_cast<M *>(p)); }};
}

}  // namespace

TEST(SecChannel, MessagesMatchPython) {
    // The name picks the case of the Python script that supplies the expected bytes, so a new
    // message needs an entry on both sides. Fields the lambdas leave alone are expected to be
    // zero.
    const GoldenCase cases[] = {
        make("begin_in", xdr_TqKeyExchangeBeginIn, [](TqKeyExchangeBeginIn &m) { std::memcpy(m.clientRandom, kRandom, 20); }),
        make("begin11_in", xdr_TqKeyExchangeBegin11In, [](TqKeyExchangeBegin11In &m) { std::memcpy(m.clientRandom, kRandom, 20); }),
        make("begin12_in", xdr_TqKeyExchangeBegin12In, [](TqKeyExchangeBegin12In &m) { std::memcpy(m.clientRandom, kRandom, 20); }),
        make("begin_out", xdr_TqKeyExchangeBeginOut, [](TqKeyExchangeBeginOut &m) {
            std::memcpy(m.serverRandom, kRandom, 20);
            // A negative number checks the sign on the wire: -7 is FF FF FF F9.
            m.number = -7;
        }),
        make("begin11_out", xdr_TqKeyExchangeBegin11Out, [](TqKeyExchangeBegin11Out &m) {
            std::memcpy(m.serverRandom, kRandom, 20);
            m.number = 0x7FFFFFFF;
            m.status = status_list();
        }),
        make("begin12_out", xdr_TqKeyExchangeBegin12Out, [](TqKeyExchangeBegin12Out &m) {
            std::memcpy(m.serverRandom, kRandom, 20);
            m.number = 4;
            m.status = status_list();
        }),
        make("final_in", xdr_TqKeyExchangeFinalIn, [](TqKeyExchangeFinalIn &m) {
            // The lowest value encodes as 80 00 00 00, a pattern that careless widening or
            // negation would damage.
            m.number = INT32_MIN;
            // Five is not a multiple of four, so the block must be followed by three bytes of
            // padding.
            m.keyDataLength = 5;
            m.keyData = key_block();
        }),
        make("final11_in", xdr_TqKeyExchangeFinal11In, [](TqKeyExchangeFinal11In &m) {
            m.number = 4;
            m.keyDataLength = 5;
            m.keyData = key_block();
        }),
        make("final12_in", xdr_TqKeyExchangeFinal12In, [](TqKeyExchangeFinal12In &m) {
            m.number = -1;
            m.keyDataLength = 5;
            m.keyData = key_block();
        }),
        make("final12_in_empty", xdr_TqKeyExchangeFinal12In, [](TqKeyExchangeFinal12In &) {}),
        make("final_out", xdr_TqKeyExchangeFinalOut, [](TqKeyExchangeFinalOut &m) {
            m.keyDataLength = 5;
            m.keyData = key_block();
        }),
        make("final11_out", xdr_TqKeyExchangeFinal11Out, [](TqKeyExchangeFinal11Out &m) {
            m.keyDataLength = 5;
            m.keyData = key_block();
            m.status = status_list();
        }),
        make("final12_out", xdr_TqKeyExchangeFinal12Out, [](TqKeyExchangeFinal12Out &m) {
            m.keyDataLength = 5;
            m.keyData = key_block();
            m.status = status_list();
        }),
        make("cnt_to_svr", xdr_TqEncryptRPCCntToSvr, [](TqEncryptRPCCntToSvr &m) {
            m.cipherTextLength = 5;
            m.cipherText = key_block();
            m.number = -2;
        }),
        make("svr_to_cnt", xdr_TqEncryptRPCSvrToCnt, [](TqEncryptRPCSvrToCnt &m) {
            m.cipherTextLength = 5;
            m.cipherText = key_block();
            // The same bits as the -2 sent in the other direction, but this field is unsigned.
            m.number = 0xFFFFFFFEu;
        }),
        make("svr_to_cnt_empty", xdr_TqEncryptRPCSvrToCnt, [](TqEncryptRPCSvrToCnt &m) { m.number = 3; }),
    };
    for (const GoldenCase &c : cases) {
        // Adds the case's name to any failure reported from inside the shared checker.
        SCOPED_TRACE(c.name);
        expect_golden_round_trip(c, golden_case("msg_security.py", c.name));
    }
}

TEST(SecChannel, EmptyBlockAndFreeMode) {
    Block<TqKeyExchangeFinal12In> in;
    const Decoded d = decode_with(reinterpret_cast<xdrproc_t>(xdr_TqKeyExchangeFinal12In),
                                  golden_case("msg_security.py", "final12_in_empty"), in.p);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.left, 0);
    // An empty block decodes to a null pointer with length 0, so a reader must check before using
    // the data.
    EXPECT_EQ(in->keyDataLength, 0u);
    EXPECT_EQ(in->keyData, nullptr);
    // Free mode has to accept the null block as well.
    slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(xdr_TqKeyExchangeFinal12In), in.p);

    Block<TqEncryptRPCCntToSvr> w;
    ASSERT_TRUE(decode_with(reinterpret_cast<xdrproc_t>(xdr_TqEncryptRPCCntToSvr),
                            golden_case("msg_security.py", "cnt_to_svr"), w.p).ok);
    ASSERT_NE(w->cipherText, nullptr);
    slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(xdr_TqEncryptRPCCntToSvr), w.p);
    EXPECT_EQ(w->cipherText, nullptr);
    // Free mode clears the pointer but leaves the length. After a release the length does not tell
    // whether there is data.
    EXPECT_EQ(w->cipherTextLength, 5u);
}

namespace {

// Encodes a message and decodes it into a fresh block at the other end, as
// the wire would carry it.
template <class M> M *carry(int (*codec)(XDR *, M *), M &message) {
    bool ok = false;
    // The result is an independent copy: the caller may free the sent message's buffers straight
    // away, and must give the returned block to release.
    const Bytes wire = encode_with(reinterpret_cast<xdrproc_t>(codec), &message, ok);
    EXPECT_TRUE(ok);
    // Zeroed memory matters here: the decoder treats a null pointer as a request to allocate.
    auto *out = static_cast<M *>(std::calloc(1, sizeof(M)));
    const Decoded d = decode_with(reinterpret_cast<xdrproc_t>(codec), wire, out);
    EXPECT_TRUE(d.ok);
    // Bytes left over would mean that encoder and decoder disagree on the message's layout.
    EXPECT_EQ(d.left, 0);
    return out;
}

// Works in two steps because free mode covers the buffers inside the message, while the block
// itself came from calloc in carry.
template <class M> void release(int (*codec)(XDR *, M *), M *message) {
    slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(codec), message);
    std::free(message);
}

unsigned char *u8(char *p) { return reinterpret_cast<unsigned char *>(p); }

// One end's two records. The destructor frees the keys even when an assertion leaves the test
// early.
struct Keys {
    EncryptKeyData server{}, client{};
    ~Keys() {
        std::free(server.dataKey);
        std::free(client.dataKey);
    }
};

}  // namespace

// Client: random value, key pair; server: random value, pre-master secret
// under the client's public key; both derive the same records.
TEST(SecChannel, WholeChannelBetweenTwoEnds) {
    int pkAlg = 0, dataAlg = 0;
    STAT_GetEncryptAlgDefaults(&pkAlg, &dataAlg);

    TqKeyExchangeBegin12In beginIn{};
    ASSERT_EQ(STAT_GenRandomBytes(nullptr, 20, u8(beginIn.clientRandom)), 0);
    TqKeyExchangeBegin12In *atServer = carry(xdr_TqKeyExchangeBegin12In, beginIn);

    TqKeyExchangeBegin12Out beginOut{};
    ASSERT_EQ(STAT_GenRandomBytes(nullptr, 20, u8(beginOut.serverRandom)), 0);
    // The server announces the data cipher here, and the derivations below use the number as it
    // arrived at the client.
    beginOut.number = dataAlg;
    TqKeyExchangeBegin12Out *atClient = carry(xdr_TqKeyExchangeBegin12Out, beginOut);

    PublicKeyData pub{};
    PrivateKeyData priv{};
    ASSERT_EQ(STAT_GenPPKeyPair(nullptr, static_cast<uint32_t>(pkAlg), &pub, &priv), 0);
    TqKeyExchangeFinal12In finalIn{};
    // The number names the algorithm of the key sent along with it, so the server can use the key
    // without further agreement.
    finalIn.number = pkAlg;
    finalIn.keyDataLength = static_cast<unsigned>(pub.length);
    // Borrowed from the key pair. finalIn is therefore not released, and the pair has to outlive
    // the encoding.
    finalIn.keyData = reinterpret_cast<char *>(pub.modulus);
    TqKeyExchangeFinal12In *finalAtServer = carry(xdr_TqKeyExchangeFinal12In, finalIn);

    unsigned char secret[40];
    ASSERT_EQ(STAT_GenRandomBytes(nullptr, 40, secret), 0);
    // Built from what arrived, so it exercises the carried key. It points into finalAtServer's
    // buffer, which must stay alive until the encryption below is done.
    PublicKeyData peer{finalAtServer->number, reinterpret_cast<unsigned char *>(finalAtServer->keyData),
                       static_cast<int32_t>(finalAtServer->keyDataLength)};
    unsigned char *wrapped = nullptr;
    int wrappedLength = 0;
    ASSERT_EQ(STAT_PublicKeyEncrypt(nullptr, &peer, secret, 40, &wrapped, &wrappedLength), 0);
    TqKeyExchangeFinal12Out finalOut{};
    finalOut.keyDataLength = static_cast<unsigned>(wrappedLength);
    finalOut.keyData = reinterpret_cast<char *>(wrapped);
    TqKeyExchangeFinal12Out *finalAtClient = carry(xdr_TqKeyExchangeFinal12Out, finalOut);
    // The decoded message has its own copy of the wrapped secret by now.
    std::free(wrapped);

    unsigned char *clientSecret = nullptr;
    int clientSecretLength = 0;
    ASSERT_EQ(STAT_PublicKeyDecrypt(nullptr, &priv, reinterpret_cast<unsigned char *>(finalAtClient->keyData),
                                    finalAtClient->keyDataLength, &clientSecret, &clientSecretLength), 0);
    // The length is asserted first, since the comparison below reads 40 bytes.
    ASSERT_EQ(clientSecretLength, 40);
    EXPECT_EQ(std::memcmp(clientSecret, secret, 40), 0);

    Keys atS, atC;
    // Client random first, server random second, on both ends. The server uses the client's value
    // as received and its own as generated; the client does the reverse. Swapping them on one end
    // would give different keys.
    ASSERT_EQ(STAT_GenDataEncryptKeys(nullptr, atClient->number, secret, u8(atServer->clientRandom),
                                      u8(beginOut.serverRandom), &atS.server, &atS.client), 0);
    ASSERT_EQ(STAT_GenDataEncryptKeys(nullptr, atClient->number, clientSecret, u8(beginIn.clientRandom),
                                      u8(atClient->serverRandom), &atC.server, &atC.client), 0);
    // The secret is needed just for the derivation; later steps use the records.
    std::free(clientSecret);

    // A call body from the client under the client record, a reply under the
    // server record.
    const std::string call = "call body: GetEntry Tickets 000000000000001";
    unsigned char *ct = nullptr;
    int ctLength = 0;
    ASSERT_EQ(STAT_EncryptData(nullptr, &atC.client, reinterpret_cast<const unsigned char *>(call.data()),
                               static_cast<uint32_t>(call.size()), &ct, &ctLength), 0);
    // The number is the last field and is sent beside the encrypted body.
    TqEncryptRPCCntToSvr toServer{static_cast<unsigned>(ctLength), reinterpret_cast<char *>(ct), 1};
    TqEncryptRPCCntToSvr *received = carry(xdr_TqEncryptRPCCntToSvr, toServer);
    std::free(ct);
    unsigned char *plain = nullptr;
    uint32_t plainLength = 0;
    // The receiver opens the body with the sender's record, here the client record that the server
    // derived for itself.
    ASSERT_EQ(STAT_DecryptData(nullptr, &atS.client, reinterpret_cast<unsigned char *>(received->cipherText),
                               received->cipherTextLength, &plain, &plainLength), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(plain), plainLength), call);
    std::free(plain);
    // Damaged and truncated bodies are refused and hand out nothing.
    Bytes body(received->cipherText, received->cipherText + received->cipherTextLength);
    // The first, middle and last byte, so that damage is noticed wherever it falls.
    for (size_t at : {size_t{0}, body.size() / 2, body.size() - 1}) {
        // A fresh copy per round keeps the damage to one flipped bit.
        Bytes damaged = body;
        damaged[at] ^= 0x08;
        EXPECT_EQ(STAT_DecryptData(nullptr, &atS.client, damaged.data(), static_cast<uint32_t>(damaged.size()), &plain,
                                   &plainLength), TQ_SEC_DECRYPT_REFUSED);
        // The pointer still holds the address freed above when the first refusal runs, so null
        // here proves that the call cleared it.
        EXPECT_EQ(plain, nullptr);
    }
    // Two short prefixes, and the whole body without its last 8 bytes.
    for (size_t cut : {size_t{8}, size_t{24}, body.size() - 8}) {
        EXPECT_EQ(STAT_DecryptData(nullptr, &atS.client, body.data(), static_cast<uint32_t>(cut), &plain, &plainLength),
                  TQ_SEC_DECRYPT_REFUSED);
        EXPECT_EQ(plain, nullptr);
    }
    // The server's record does not read the client's body.
    EXPECT_EQ(STAT_DecryptData(nullptr, &atS.server, body.data(), static_cast<uint32_t>(body.size()), &plain,
                               &plainLength), TQ_SEC_DECRYPT_REFUSED);

    const std::string reply = "reply body";
    // Replies use the server record, so a reply cannot be opened as a call.
    ASSERT_EQ(STAT_EncryptData(nullptr, &atS.server, reinterpret_cast<const unsigned char *>(reply.data()),
                               static_cast<uint32_t>(reply.size()), &ct, &ctLength), 0);
    TqEncryptRPCSvrToCnt toClient{static_cast<unsigned>(ctLength), reinterpret_cast<char *>(ct), 2};
    TqEncryptRPCSvrToCnt *back = carry(xdr_TqEncryptRPCSvrToCnt, toClient);
    std::free(ct);
    ASSERT_EQ(STAT_DecryptData(nullptr, &atC.server, reinterpret_cast<unsigned char *>(back->cipherText),
                               back->cipherTextLength, &plain, &plainLength), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(plain), plainLength), reply);
    std::free(plain);

    // carry allocated these six blocks, and each needs the codec of its own message type to find
    // its buffers.
    release(xdr_TqKeyExchangeBegin12In, atServer);
    release(xdr_TqKeyExchangeBegin12Out, atClient);
    release(xdr_TqKeyExchangeFinal12In, finalAtServer);
    release(xdr_TqKeyExchangeFinal12Out, finalAtClient);
    release(xdr_TqEncryptRPCCntToSvr, received);
    release(xdr_TqEncryptRPCSvrToCnt, back);
    // Frees the modulus that finalIn borrowed, so finalIn must not be encoded again after this.
    DestroyPPKeyPair(&pub, &priv);
}
