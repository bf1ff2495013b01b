// An automation call on an object that another process lends, found through the running object table,
// beside the same call on an object of this process: what a peer check or a cell read costs across.
#include "corvane/com/dispatch.h"
#include "corvane/com/moniker.h"
#include "corvane/com/runtime.h"
#include "corvane/testing/piped_child.h"
#include "peer_object.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace {

using corvane::ComPtr;
using corvane::Variant;

// The lending process, started once; it ends with this one.
ComPtr<IDispatch> lentObject() {
    static ComPtr<IDispatch> object = [] {
        CoInitialize(nullptr);
        static corvane::testing::PipedChild host({PEER_HOST_PATH});
        host.writeLine("register Bench");
        ComPtr<IMoniker> moniker;
        ComPtr<IRunningObjectTable> table;
        CreateItemMoniker(u"!", u"Bench", moniker.put());
        GetRunningObjectTable(0, table.put());
        ComPtr<IUnknown> found;
        for (int i = 0; i < 500 && table->GetObject(moniker.get(), found.put()) != S_OK; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ComPtr<IDispatch> dispatch;
        if (found)
            found.as(dispatch);
        return dispatch;
    }();
    return object;
}

void echo(benchmark::State& state, IDispatch* target) {
    if (!target) {
        state.SkipWithError("no object to call");
        return;
    }
    const Variant cell(u"A cell text of a signed range, 12.50");
    for (auto _ : state) {
        Variant result;
        corvane::invokeDispatch(target, corvane::testing::kEcho, DISPATCH_METHOD, {cell.get(), 1},
                                result.get());
        benchmark::DoNotOptimize(result->bstrVal);
    }
}

void BM_InvokeInProcess(benchmark::State& state) {
    ComPtr<IDispatch> local = ComPtr<IDispatch>::attach(corvane::testing::makePeerObject());
    echo(state, local.get());
}
BENCHMARK(BM_InvokeInProcess);

void BM_InvokeAcrossProcesses(benchmark::State& state) {
    echo(state, lentObject().get());
}
BENCHMARK(BM_InvokeAcrossProcesses);

} // namespace

BENCHMARK_MAIN();
