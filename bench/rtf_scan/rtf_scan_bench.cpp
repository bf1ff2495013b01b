// Reading a large document: the plain text alone, the whole reading with a body policy, and a plain copy
// of the same bytes as the reference.
#include "corvane/rtf/rtf_scanner.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// About 32 MB of RTF as a word processor writes it: styled paragraphs with escapes, a header, a table and
// a footnote now and then.
const std::string& largeDocument() {
    static const std::string document = [] {
        const std::string paragraph =
            "\\pard\\plain \\s0\\rtlch\\af5\\afs24\\alang1081 \\ltrch\\lang1033\\langfe2052\\hich\\af3\\loch"
            "\\nowidctlpar\\ql\\ltrpar{\\loch\r\nThe buyer, Zo\\u235\\'eb M\\u252\\'fcller, pays 1 200 "
            "\\u8364\\'80 "
            "to the seller}{{\\super \\loch \\chftn{\\*\\footnote \\chftn\\pard\\plain \\s27{\\loch\r\n\\tab "
            "Payable within thirty days.}\r\n}}\r\n}{\\loch\r\n on delivery.}\r\n\\par \\trowd\\cellx4819"
            "\\cellx9638\\pard\\intbl{\\loch\r\nItem}\\cell\\pard\\intbl{\\loch\r\nPrice}"
            "\\cell\\row\\pard\r\n";
        std::string rtf = "{\\rtf1\\ansi\\deff3{\\fonttbl{\\f0\\froman Times New Roman;}}\\viewkind4\\uc1"
                          "{\\header\\pard\\plain \\s25 Running header\\par }\r\n";
        // Whole paragraphs are added until the size reaches 33,554,432 bytes, so the text
        // overshoots by less than one paragraph and is never cut inside a group.
        while (rtf.size() < (32u << 20))
            rtf += paragraph;
        rtf += "}";
        return rtf;
    }();
    return document;
}

// The span views the static string and stays valid until the program ends. The first call builds
// the document, so the benchmarks call it before their timed loops.
std::span<const BYTE> documentBytes() {
    const std::string& rtf = largeDocument();
    return {reinterpret_cast<const BYTE*>(rtf.data()), rtf.size()};
}

void BM_PlainCopy(benchmark::State& state) {
    const std::span<const BYTE> rtf = documentBytes();
    // Allocated and zero-filled before the loop, so the timing covers the copying alone.
    std::vector<BYTE> copy(rtf.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), rtf.data(), rtf.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as read; otherwise it could drop a memcpy
        // whose result nobody uses.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}

void BM_PlainText(benchmark::State& state) {
    const std::span<const BYTE> rtf = documentBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(corvane::ConvertRtfToPlainText(rtf));
    // Counts RTF bytes read, not characters produced, so the rate compares directly with the plain
    // copy's.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}

void BM_ReadingWithBodyPolicy(benchmark::State& state) {
    const std::span<const BYTE> rtf = documentBytes();
    const corvane::ControlClassId classId = {0x2a, 0x5b, 0x1d, 0x4e, 0x3f, 0x8c, 0x70, 0x4a,
                                             0x9e, 0x61, 0x2b, 0x7d, 0x0c, 0x9f, 0x1a, 0x35};
    for (auto _ : state) {
        // Fresh outputs in each pass keep text, capacity and count from carrying over; allocating
        // and freeing the string is therefore part of the time.
        std::u16string text;
        int objectCount = 0;
        benchmark::DoNotOptimize(corvane::ParseRtfDocumentParts(text, rtf, objectCount, classId, "Doc:1"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingWithBodyPolicy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
