#pragma once
// The largest single heap block, and the number of blocks, asked for while a watch is alive,
// on any thread, as the sanitizer runtimes (AddressSanitizer, ThreadSanitizer) report their
// allocations. A build without one of them cannot watch: Available() is false and both stay 0.
#include <atomic>
#include <cstddef>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));

class AllocationWatch {
public:
    AllocationWatch() {
        Largest() = 0;
        Count() = 0;
        Armed() = Install();
    }
    ~AllocationWatch() { Armed() = false; }
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    static bool Available() { return Install(); }
    std::size_t LargestBlock() const { return Largest(); }
    std::size_t Blocks() const { return Count(); }

private:
    static std::atomic<std::size_t>& Largest() {
        static std::atomic<std::size_t> largest{0};
        return largest;
    }
    static std::atomic<std::size_t>& Count() {
        static std::atomic<std::size_t> count{0};
        return count;
    }
    static std::atomic<bool>& Armed() {
        static std::atomic<bool> armed{false};
        return armed;
    }
    static void OnMalloc(const volatile void*, std::size_t size) {
        if (!Armed().load(std::memory_order_relaxed))
            return;
        Count().fetch_add(1, std::memory_order_relaxed);
        std::size_t seen = Largest().load(std::memory_order_relaxed);
        while (size > seen && !Largest().compare_exchange_weak(seen, size)) {
        }
    }
    static void OnFree(const volatile void*) {}
    // The runtime takes a few hook pairs per process: this one is installed once.
    static bool Install() {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks &&
                                      __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
        return installed;
    }
};
