// Saving and loading an inkmark-sized record array (11 records, about 40 KB) as an inkmark file through
// the SignatureStorage object, beside python3-olefile opening the same file and reading its stream.
#include "program.h"
#include "storage_object.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace corvane;
using namespace corvane::services;

namespace {

// The sizes of an inkmark's records: key records, user data, a font, caption, states, certificates,
// events and the show data.
constexpr size_t kRecordSizes[] = {1100, 1500, 700, 21000, 400, 500, 5200, 1800, 6900, 200, 100};

// Inputs and storage object shared by the benchmarks. The members depend on one another: records
// points into the buffers of data, and medium() points into name, so neither may be resized or
// reassigned after construction, and a copied Inkmark would still point into the original.
struct Inkmark {
    std::vector<std::vector<BYTE>> data;
    std::vector<RAW_SIGNDATA> records;
    std::string path;
    std::u16string name;
    // Declared before storage because members are destroyed in reverse order: the storage object
    // is released while the lock it was given still exists.
    ModuleLock module;
    ComPtr<ISignatureStorage> storage;

    Inkmark() {
        for (size_t size : kRecordSizes) {
            std::vector<BYTE> bytes(size);
            // A repeatable pattern that differs between records: the 1100-byte record starts with
            // 76 (1100 mod 256), then 207, then 82.
            for (size_t i = 0; i < size; ++i)
                bytes[i] = BYTE(i * 131 + size);
            data.push_back(std::move(bytes));
        }
        for (auto& bytes : data)
            records.push_back({ULONG(bytes.size()), bytes.data(), 1});
        const char* tmp = std::getenv("TMPDIR");
        // The process id keeps two simultaneous runs from writing to the same file.
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/signature-storage-bench-" +
               std::to_string(::getpid()) + ".dmk";
        // Widens each char to one UTF-16 unit, which gives the same path as long as it is ASCII.
        name.assign(path.begin(), path.end());
        makeObject<ISignatureStorage, CSignatureStorage>(storage, &module);
    }
    ~Inkmark() { ::unlink(path.c_str()); }

    AMBRSTGMEDIUM medium() {
        AMBRSTGMEDIUM medium{};
        medium.ambr_tymed = AMBR_TYMED_DMKFILE;
        medium.lpszSigFileName = name.data();
        return medium;
    }
    bool save() {
        AMBRSTGMEDIUM m = medium();
        return storage->SaveData(&m, records.data(), ULONG(records.size())) == S_OK;
    }
    // The array and each record's buffer come back as separate task allocations owned by the
    // caller. The buffers go first, since their pointers live in the array. Freeing is part of the
    // measured time, and only the record count is compared, not the contents.
    bool load() {
        AMBRSTGMEDIUM m = medium();
        RAW_SIGNDATA* loaded = nullptr;
        ULONG count = 0;
        if (storage->LoadData(&m, &loaded, &count) != S_OK)
            return false;
        for (ULONG i = 0; i < count; ++i)
            CoTaskMemFree(loaded[i].lpData);
        CoTaskMemFree(loaded);
        return count == records.size();
    }
    // Payload of one save or load, 39400 bytes; the container's own overhead is not counted in the
    // throughput.
    size_t bytes() const {
        size_t total = 0;
        for (size_t size : kRecordSizes)
            total += size;
        return total;
    }
};

Inkmark& inkmark() {
    static Inkmark made;
    return made;
}

void SaveInkmark(benchmark::State& state) {
    for (auto _ : state)
        if (!inkmark().save())
            state.SkipWithError("save failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(inkmark().bytes()));
}

void LoadInkmark(benchmark::State& state) {
    // Writes the file before timing starts, so this benchmark also works when a filter runs it
    // alone.
    if (!inkmark().save())
        state.SkipWithError("save failed");
    for (auto _ : state)
        if (!inkmark().load())
            state.SkipWithError("load failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(inkmark().bytes()));
}

void SaveAndLoadInkmark(benchmark::State& state) {
    for (auto _ : state)
        if (!inkmark().save() || !inkmark().load())
            state.SkipWithError("save or load failed");
}

// olefile opening the file and reading "AmbrelStream", timed inside Python over many reads so that the
// interpreter's start is left out; each benchmark iteration reports the mean of one such run.
void OlefileReadInkmark(benchmark::State& state) {
    constexpr int kReads = 200;
    if (!inkmark().save())
        state.SkipWithError("save failed");
    const std::string script = "import sys, time, olefile\n"
                               "reads = int(sys.argv[2])\n"
                               "start = time.perf_counter()\n"
                               "for _ in range(reads):\n"
                               "    with olefile.OleFileIO(sys.argv[1]) as ole:\n"
                               "        data = ole.openstream('AmbrelStream').read()\n"
                               "print((time.perf_counter() - start) / reads)\n";
    for (auto _ : state) {
        // The script prints seconds per read: 0.1 s for 200 reads comes out as 0.0005, reported as
        // 500 microseconds.
        const auto result =
            testing::runProgram({"/usr/bin/python3", "-c", script, inkmark().path, std::to_string(kReads)});
        if (result.exitCode != 0) {
            state.SkipWithError("python3-olefile is not available");
            // SkipWithError does not leave a range-based loop by itself, and without the break
            // std::stod would parse the output of a failed run.
            break;
        }
        state.SetIterationTime(std::stod(result.output));
    }
}

} // namespace

BENCHMARK(SaveInkmark)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadInkmark)->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveAndLoadInkmark)->Unit(benchmark::kMicrosecond);
// Manual time takes the value from SetIterationTime, so starting the process is not counted. Five
// iterations mean five Python processes and 1000 reads.
BENCHMARK(OlefileReadInkmark)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
