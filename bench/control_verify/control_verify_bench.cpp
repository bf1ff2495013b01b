// What a reader of a signed document waits for when the control verifies it: the text of 1 MB of RTF (as
// the control reads its container's data, no sign policy) verified against the inkmark's piece signatures.
// Beside it, the RTF reading alone, and `openssl dgst -sha1` of the same RTF bytes (a process started per
// run, as a user would check a file's digest).
#include "corvane/base/process.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/rtf/rtf_scanner.h"
#include "corvane/testing/signing_world.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "Secret 1";
constexpr size_t kRtfBytes = 1000 * 1000;

// Paragraphs in the code page, with escapes and characters held only as \uN, as a word processor writes.
std::string Document() {
    const std::string paragraph =
        "\\pard\\plain \\s0\\ql\\f0\\fs24 Lorem ipsum dolor sit amet, caf\\'e9 na\\'efve {\\b bold} "
        "\\uc1\\u1055\\'3f\\u1088\\'3f\\u1080\\'3f \\u945\\'3f\\u946\\'3f consectetur adipiscing "
        "elit.\\par\r\n";
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}\r\n";
    while (rtf.size() + paragraph.size() + 1 < kRtfBytes)
        rtf += paragraph;
    return rtf + "}";
}

std::span<const BYTE> BytesOf(const std::string& rtf) {
    return {reinterpret_cast<const BYTE*>(rtf.data()), rtf.size()};
}

std::u16string TextOf(const std::string& rtf) {
    std::u16string text;
    int objects = 0;
    if (!corvane::ParseRtfDocumentParts(text, BytesOf(rtf), objects, {}, std::nullopt))
        std::abort();
    return text;
}

// The signed document: its RTF in the run's home, and a reader's inkmark holding the signature of its text.
struct SignedDocument {
    std::unique_ptr<corvane::testing::SigningWorld> world = [] {
        setenv("TMPDIR", std::getenv("HOME"), 1);
        return std::make_unique<corvane::testing::SigningWorld>();
    }();
    fs::path inkmark = fs::path(std::getenv("HOME")) / "bench.dmk";
    fs::path file = fs::path(std::getenv("HOME")) / "document.rtf";
    std::string rtf = Document();
    CCryptData signer;
    CCryptData reader;

    SignedDocument() {
        world->MakeInkmark({}, inkmark);
        std::ofstream(file, std::ios::binary) << rtf;
        if (!signer.Open(inkmark.c_str(), TRUE, nullptr) ||
            !signer.SignText(TextOf(rtf), kPassword, inkmark.c_str(), nullptr) ||
            FAILED(corvane::testing::LoadEmbeddedState(reader, corvane::testing::SaveEmbeddedState(signer))))
            std::abort();
    }
};

SignedDocument& Document1MB() {
    static SignedDocument document;
    return document;
}

void ExtractAndVerify(benchmark::State& state) {
    SignedDocument& document = Document1MB();
    for (auto _ : state) {
        if (!document.reader.VerifyInkmark(TextOf(document.rtf), TRUE, nullptr))
            state.SkipWithError("not verified");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * document.rtf.size()));
}

void RtfReadingAlone(benchmark::State& state) {
    SignedDocument& document = Document1MB();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextOf(document.rtf));
    state.SetBytesProcessed(int64_t(state.iterations() * document.rtf.size()));
}

void OpenSslDigest(benchmark::State& state) {
    SignedDocument& document = Document1MB();
    for (auto _ : state) {
        if (corvane::runProgram("openssl", {"dgst", "-sha1", "-out", "/dev/null", document.file.string()}) !=
            0u)
            state.SkipWithError("openssl dgst failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * document.rtf.size()));
}

} // namespace

BENCHMARK(ExtractAndVerify)->Unit(benchmark::kMillisecond);
BENCHMARK(RtfReadingAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSslDigest)->Unit(benchmark::kMillisecond);
