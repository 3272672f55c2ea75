#pragma once
// A stand-in for the service library in tests: the bus operations work on an in-memory table
// (dispatch runs the handlers at once on the calling thread, every handler in ascending
// address order; a send through the host is only recorded); every other operation answers
// with a neutral value.
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "testsupport/StubTivolk.h"

class FakeTivolk : public StubTivolk {
public:
    bool Subscribe(unsigned int id, iMsg* handler) override {
        if (!handler)
            return false;
        std::lock_guard<std::mutex> lock(mutex_);
        return table_[id].insert(handler).second;
    }
    bool Unsubscribe(unsigned int id, iMsg* handler) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = table_.find(id);
        return handler && it != table_.end() && it->second.erase(handler) == 1;
    }
    int Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam) override {
        std::set<iMsg*> handlers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = table_.find(id);
            if (it != table_.end())
                handlers = it->second;
        }
        int handled = 0;
        int result = 0;
        for (iMsg* h : handlers)
            result = static_cast<int>(h->Run(id, wparam, lparam, handled));
        return result;
    }
    int DeliverRecord(EventRecord* record, intptr_t) override {
        ++delivered;
        return Dispatch(record->id, record->wparam, record->lparam);
    }
    // A send through the host is recorded (id) and runs nothing.
    int SendViaHost(unsigned int id, uintptr_t, intptr_t) override {
        std::lock_guard<std::mutex> lock(mutex_);
        sentViaHost_.push_back(id);
        return 0;
    }
    std::vector<unsigned int> SentViaHost() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sentViaHost_;
    }
    bool IsSubscribed(unsigned int id, iMsg* handler) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = table_.find(id);
        return it != table_.end() && it->second.count(handler) == 1;
    }

    std::atomic<int> delivered{0};

private:
    std::mutex mutex_;
    std::map<unsigned int, std::set<iMsg*>> table_;
    std::vector<unsigned int> sentViaHost_;
};
