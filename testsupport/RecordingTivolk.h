#pragma once
// A service stand-in for the record and engine tests: diagnostics are recorded, the check
// digest is a recognisable function of its input, and the pools run each task on a thread of
// its own while recording what was handed to them.
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/BusPayload.h"
#include "testsupport/StubTivolk.h"

class RecordingTivolk : public StubTivolk {
public:
    explicit RecordingTivolk(int cpuCount = 4) : cpuCount_(cpuCount) {}
    ~RecordingTivolk() override { JoinAll(); }

    int CacheCpuCount() override { return cpuCount_; }

    int Dispatch(unsigned int id, uintptr_t wparam, intptr_t) override {
        if (id == MSG_DIAGNOSTIC_TEXT) {
            std::lock_guard<std::mutex> lock(mutex_);
            diagnostics_.emplace_back(BusWParam<MSG_DIAGNOSTIC_TEXT>(wparam));
        }
        return 0;
    }

    void CheckDigest(const unsigned char* data, size_t length, char* out33) override {
        const std::string digest =
            DigestOf(std::string(reinterpret_cast<const char*>(data), length));
        std::snprintf(out33, 33, "%s", digest.c_str());
    }
    static std::string DigestOf(const std::string& bytes) {
        char text[33];
        std::snprintf(text, sizeof text, "%016zX%016zX", std::hash<std::string>{}(bytes),
                      bytes.size());
        return text;
    }

    void RunTask(iTask* task) override { Run(task, shared_); }
    void RunTask64(iTask* task) override { Run(task, wide_); }

    std::vector<std::string> Diagnostics() {
        std::lock_guard<std::mutex> lock(mutex_);
        return diagnostics_;
    }
    void ClearDiagnostics() {
        std::lock_guard<std::mutex> lock(mutex_);
        diagnostics_.clear();
    }
    // Tasks handed to the shared pool and to the wide pool, in order.
    std::vector<iTask*> SharedTasks() {
        std::lock_guard<std::mutex> lock(mutex_);
        return shared_;
    }
    std::vector<iTask*> WideTasks() {
        std::lock_guard<std::mutex> lock(mutex_);
        return wide_;
    }
    void JoinAll() {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            threads.swap(threads_);
        }
        for (auto& t : threads)
            t.join();
    }

private:
    void Run(iTask* task, std::vector<iTask*>& list) {
        std::lock_guard<std::mutex> lock(mutex_);
        list.push_back(task);
        threads_.emplace_back([task] {
            task->Execute();
            task->Released();
        });
    }

    int cpuCount_;
    std::mutex mutex_;
    std::vector<std::string> diagnostics_;
    std::vector<iTask*> shared_;
    std::vector<iTask*> wide_;
    std::vector<std::thread> threads_;
};
