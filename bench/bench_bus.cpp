// Event bus and worker pool speed: dispatch throughput, post and send round trips through a
// host thread, and the pool's hand-off latency (RunTask64 to the start of Execute).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "services/tivolk/EventBus.h"
#include "services/tivolk/Lifetime.h"
#include "services/tivolk/TivolkProxy.h"
#include "services/tivolk/WorkerPool.h"
#include "testsupport/QueueHost.h"

namespace {

class CountingHandler final : public iMsg {
public:
    intptr_t Run(unsigned int, uintptr_t wparam, intptr_t, int&) override {
        count.fetch_add(1, std::memory_order_release);
        return static_cast<intptr_t>(wparam);
    }
    void Reset() override {}
    std::atomic<uint64_t> count{0};
};

void BM_Dispatch(benchmark::State& state) {
    tivolk::EventBus bus;
    std::vector<CountingHandler> handlers(static_cast<size_t>(state.range(0)));
    for (auto& h : handlers)
        bus.Subscribe(1, &h);
    uintptr_t w = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bus.Dispatch(1, ++w, 0));
    state.SetItemsProcessed(state.iterations());
    bus.Shutdown();
}
BENCHMARK(BM_Dispatch)->Arg(1)->Arg(4)->Arg(16);

// The same through the service interface, which looks the process-wide bus up each call.
void BM_DispatchViaProxy(benchmark::State& state) {
    TivolkProxy proxy;
    CountingHandler h;
    proxy.Subscribe(1, &h);
    for (auto _ : state)
        benchmark::DoNotOptimize(proxy.Dispatch(1, 0, 0));
    state.SetItemsProcessed(state.iterations());
    tivolk::DestroyBus();
}
BENCHMARK(BM_DispatchViaProxy);

// Dispatch from several threads at once on one id.
void BM_DispatchContended(benchmark::State& state) {
    static TivolkProxy proxy;
    static CountingHandler h;
    if (state.thread_index() == 0)
        proxy.Subscribe(2, &h);
    for (auto _ : state)
        benchmark::DoNotOptimize(proxy.Dispatch(2, 0, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatchContended)->Threads(1)->Threads(4);

struct HostFixture {
    TivolkProxy proxy;
    CountingHandler handler;
    std::unique_ptr<QueueHost> host = std::make_unique<QueueHost>(&proxy);
    HostFixture() {
        tivolk::SetBusHost(host.get());
        proxy.Subscribe(3, &handler);
    }
    ~HostFixture() {
        tivolk::DestroyBus();
        tivolk::SetBusHost(nullptr);
        host.reset();
    }
    void WaitFor(uint64_t n) {
        while (handler.count.load(std::memory_order_acquire) < n)
            std::this_thread::yield();
    }
};

// Post latency: one message at a time, from the post to the end of its handler on the host.
void BM_PostRoundTrip(benchmark::State& state) {
    HostFixture f;
    uint64_t sent = 0;
    for (auto _ : state) {
        f.proxy.PostViaHost(3, 0, 0);
        f.WaitFor(++sent);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostRoundTrip)->UseRealTime();

// Post throughput: a burst of messages in flight, then wait for all of them.
void BM_PostBurst(benchmark::State& state) {
    HostFixture f;
    const int burst = static_cast<int>(state.range(0));
    uint64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < burst; ++i)
            f.proxy.PostViaHost(3, 0, 0);
        sent += burst;
        f.WaitFor(sent);
    }
    state.SetItemsProcessed(state.iterations() * burst);
    state.counters["records"] = static_cast<double>(tivolk::Bus()->RecordCount());
}
BENCHMARK(BM_PostBurst)->Arg(64)->Arg(1024)->UseRealTime();

// Send latency: the sender waits while the host thread runs the handler.
void BM_SendRoundTrip(benchmark::State& state) {
    HostFixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.proxy.SendViaHost(3, 1, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendRoundTrip)->UseRealTime();

class StampTask final : public iTask {
public:
    void Execute() override {
        started.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                      std::memory_order_release);
    }
    void Stop() override {}
    void Wait() override {}
    void StopAndWait() override {}
    int CanContinue() override { return 1; }
    int IsStopRequested() override { return 0; }
    int IsBusy() override { return 0; }
    int IsDone() override { return 0; }
    std::atomic<int64_t> started{0};
};

// Hand-off latency to an idle worker of the wide pool: RunTask64 to the start of Execute.
void BM_PoolHandoff(benchmark::State& state) {
    TivolkProxy proxy;
    auto pool = tivolk::WidePool();
    StampTask task;
    for (auto _ : state) {
        task.started.store(0);
        const auto t0 = std::chrono::steady_clock::now();
        proxy.RunTask64(&task);
        int64_t at;
        while ((at = task.started.load(std::memory_order_acquire)) == 0)
            std::this_thread::yield();
        state.SetIterationTime(std::chrono::duration<double>(
                                   std::chrono::steady_clock::duration(at) - t0.time_since_epoch())
                                   .count());
        while (pool->Idle() < pool->Created())
            std::this_thread::yield();  // worker back
    }
    state.counters["workers"] = pool->Created();
    tivolk::DestroyPools();
}
BENCHMARK(BM_PoolHandoff)->UseManualTime();

}  // namespace
