// Export into and import from a stream the caller opened, over a fake
// host: the export text written whole and only after a successful export,
// the whole stream imported, null streams refused, unreadable and
// unwritable streams and NUL bytes reported, no host call when refused.
#include <unistd.h>

#include <cstdio>

#include "tqi_fake_host.h"

using fake::Ev;
using fake::Event;
using fake::appended;
using fake::host_called;

namespace {

// A stored export reply: a header of two big-endian words (not
// compressed, the length), then the text.
void store_export(TqStatusBuffer12Out *rep, const std::string &text) {
    // The reply owns this buffer. It comes from calloc, so the first word stays zero without being
    // written, and the caller of the handler is the one to release it.
    rep->bufferLength = static_cast<unsigned>(8 + text.size());
    rep->buffer = static_cast<char *>(std::calloc(1, rep->bufferLength));
    const auto length = static_cast<uint32_t>(text.size());
    // Bytes 4 to 7 take the length, highest byte first. A text of 20018 bytes is 0x4E32, so i = 2
    // shifts by 8 and stores 0x4E, i = 3 shifts by 0 and stores 0x32, and the two bytes before
    // them are 0.
    for (int i = 0; i < 4; ++i) rep->buffer[4 + i] = static_cast<char>(length >> (24 - 8 * i));
    std::memcpy(rep->buffer + 8, text.data(), text.size());
}

std::string contents(FILE *stream) {
    // After a write the position is at the end, and C also demands a positioning call between
    // writing and reading on the same stream.
    std::rewind(stream);
    std::string out;
    char buffer[256];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) out.append(buffer, got);
    return out;
}

struct ExportStreams : ::testing::Test {
    fake::Fixture f;
    TQIControlStruct control = fake::sample_control();
    TQStatusList status{};
    void SetUp() override { f.install_resolved(); }
    // Runs after a failed ASSERT too, so entries are released even when a test body returns early.
    void TearDown() override { FreeTQStatusList(&status, 0); }
};

TEST_F(ExportStreams, ExportWritesTheTextOnlyWhenTheExportSucceeds) {
    // Larger than any one stdio buffer.
    const std::string text = "begin schema\n" + std::string(20000, 'x') + "\nend\n";
    // Captured by reference: the one handler switches between success and failure as the test
    // flips this flag.
    bool fails = false;
    f.host.handlers[TQI_WORD_EXPORT] = [&](void *, void *reply) {
        if (fails) return 0;
        store_export(static_cast<TqStatusBuffer12Out *>(reply), text);
        return 1;
    };
    FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(TQIExportToFile(&control, nullptr, "all", 0, nullptr, stream, &status), 0u);
    EXPECT_EQ(contents(stream), text);
    std::fclose(stream);

    fails = true;
    // A fresh stream, since the first one's text would make the check for an empty result
    // meaningless.
    stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(TQIExportToFile(&control, nullptr, "all", 0, nullptr, stream, &status), 2u);
    ASSERT_EQ(status.count, 1u);
    // A failed host export is reported under TQIExport, while errors of the stream itself carry
    // the name TQIExportToFile.
    EXPECT_EQ(appended(status, 0), "TQIExport");
    EXPECT_EQ(contents(stream), "");
    std::fclose(stream);
    FreeTQStatusList(&status, 0);

    // A stream open for reading only cannot take the text.
    fails = false;
    stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // The duplicated descriptor still allows writing; it is the "r" mode of the new stdio stream
    // that makes the write fail. Closing it leaves the first stream open.
    FILE *readOnly = fdopen(dup(fileno(stream)), "r");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(TQIExportToFile(&control, nullptr, nullptr, 0, nullptr, readOnly, &status), 2u);
    ASSERT_EQ(status.count, 1u);
    EXPECT_EQ(status.items[0].messageNum, 9905);
    EXPECT_EQ(appended(status, 0), "TQIExportToFile - stream not written");
    std::fclose(readOnly);
    std::fclose(stream);
}

TEST_F(ExportStreams, ImportSendsTheWholeStream) {
    const std::string text = "begin schema\n" + std::string(10000, 'y') + "\nend\n";
    std::string seen;
    unsigned seenLength = 0, seenOption = 0;
    f.host.handlers[TQI_WORD_IMPORT] = [&](void *request, void *) {
        auto *req = static_cast<TqImport15In *>(request);
        // The assignment stops at the first NUL, so equality with the text also proves that the
        // request was terminated.
        seen = req->text;
        seenLength = req->textLength;
        seenOption = req->importOption;
        return 1;
    };
    FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fwrite(text.data(), 1, text.size(), stream);
    // Without this the import would start reading at the end of the stream and find nothing.
    std::rewind(stream);
    EXPECT_EQ(TQIImportFromFile(&control, nullptr, stream, 3, &status), 0u);
    EXPECT_EQ(seen, text);
    // The length sent counts the terminator: 13 + 10000 + 5 bytes of text give 10019.
    EXPECT_EQ(seenLength, text.size() + 1);
    EXPECT_EQ(seenOption, 3u);
    std::fclose(stream);
}

TEST_F(ExportStreams, RefusedStreamsCallNoHostProcedure) {
    // Both handlers would succeed, so a refusal below must come from the calls' own checks.
    f.host.handlers[TQI_WORD_IMPORT] = [](void *, void *) { return 1; };
    f.host.handlers[TQI_WORD_EXPORT] = [](void *, void *) { return 1; };
    FILE *withNul = std::tmpfile();
    ASSERT_NE(withNul, nullptr);
    // Nine bytes: five letters, the NUL and three letters, without the literal's own terminator.
    std::fwrite("begin\0end", 1, 9, withNul);
    std::rewind(withNul);
    FILE *writeOnly = std::tmpfile();
    ASSERT_NE(writeOnly, nullptr);
    FILE *unreadable = fdopen(dup(fileno(writeOnly)), "w");
    ASSERT_NE(unreadable, nullptr);
    struct {
        const char *what;
        std::function<unsigned()> call;
        const char *text;
    } cases[] = {
        {"export without a stream",
         [&] { return TQIExportToFile(&control, nullptr, nullptr, 0, nullptr, nullptr, &status); },
         "TQIExportToFile - required argument missing"},
        {"import without a stream",
         [&] { return TQIImportFromFile(&control, nullptr, nullptr, 0, &status); },
         "TQIImportFromFile - required argument missing"},
        {"NUL byte", [&] { return TQIImportFromFile(&control, nullptr, withNul, 0, &status); },
         "TQIImportFromFile - NUL byte in the stream"},
        {"unreadable",
         [&] { return TQIImportFromFile(&control, nullptr, unreadable, 0, &status); },
         "TQIImportFromFile - stream not read"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the events recorded so far, so that the next take shows this call alone.
        f.host.take();
        EXPECT_EQ(c.call(), 2u);
        EXPECT_FALSE(host_called(f.host.take()));
        ASSERT_EQ(status.count, 1u);
        EXPECT_EQ(status.items[0].messageNum, 9905);
        EXPECT_EQ(appended(status, 0), c.text);
        FreeTQStatusList(&status, 0);
    }
    // With no status list to hold an entry, the result is 4 in place of 2.
    EXPECT_EQ(TQIImportFromFile(&control, nullptr, withNul, 0, nullptr), 4u);
    EXPECT_EQ(TQIExportToFile(&control, nullptr, nullptr, 0, nullptr, withNul, nullptr), 4u);
    std::fclose(withNul);
    std::fclose(unreadable);
    std::fclose(writeOnly);
}

}  // namespace
