#pragma once
// A bus host for tests and benchmarks: a thread with its own message queue, standing in for
// the program's user-interface thread. It keeps the host contract of iBusHost.h.
//
// The host thread calls DeliverRecord of the proxy it was given, so the loop must have ended
// before that proxy is released; the object itself must outlive the bus, which may still call
// it. An owner ends it in this order: Stop(), release the bus, destroy the host.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "interfaces/iBusHost.h"
#include "interfaces/iTivolkProxy.h"

class QueueHost final : public iBusHost {
public:
    explicit QueueHost(iTivolkProxy* proxy) : proxy_(proxy), thread_([this] { Loop(); }) {
        hostId_ = thread_.get_id();
    }
    QueueHost(const QueueHost&) = delete;
    QueueHost& operator=(const QueueHost&) = delete;
    ~QueueHost() { Stop(); }

    int SendRecord(EventRecord* record) override {
        if (std::this_thread::get_id() == hostId_)
            return proxy_->DeliverRecord(record, 0);
        auto item = std::make_shared<Item>();
        item->record = record;
        item->send = true;
        if (!Enqueue(item))
            return 0;
        WaitDone(*item);
        return item->result;
    }

    bool PostRecord(EventRecord* record) override {
        auto item = std::make_shared<Item>();
        item->record = record;
        return Enqueue(item);
    }

    // Runs fn on the host thread after everything queued before it, and waits for it.
    bool RunOnHost(std::function<void()> fn) {
        auto item = std::make_shared<Item>();
        item->fn = std::move(fn);
        if (!Enqueue(item))
            return false;
        return WaitDone(*item);
    }
    bool Flush() {
        return RunOnHost([] {});
    }

    // While held, queued items wait (a posted record stays with the host).
    void Hold(bool held) {
        std::lock_guard<std::mutex> lock(mu_);
        held_ = held;
        cv_.notify_all();
    }

    // Ends the loop: waiting senders get 0, queued posts are discarded, later work is refused.
    // Called from another thread it returns once the host thread has ended, so nothing is
    // delivered afterwards.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mu_);
            stopping_ = true;
            cv_.notify_all();
        }
        if (std::this_thread::get_id() != hostId_ && thread_.joinable())
            thread_.join();
    }

    std::thread::id ThreadId() const { return hostId_; }

private:
    struct Item {
        EventRecord* record = nullptr;
        bool send = false;
        std::function<void()> fn;
        int result = 0;
        bool done = false;
    };

    bool Enqueue(const std::shared_ptr<Item>& item) {
        std::lock_guard<std::mutex> lock(mu_);
        if (stopping_)
            return false;
        queue_.push_back(item);
        cv_.notify_all();
        return true;
    }

    bool WaitDone(Item& item) {
        std::unique_lock<std::mutex> lock(mu_);
        return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return item.done; });
    }

    void Finish(Item& item, int result) {
        std::lock_guard<std::mutex> lock(mu_);
        item.result = result;
        item.done = true;
        cv_.notify_all();
    }

    void Loop() {
        for (;;) {
            std::shared_ptr<Item> item;
            {
                std::unique_lock<std::mutex> lock(mu_);
                cv_.wait(lock, [&] { return stopping_ || (!held_ && !queue_.empty()); });
                if (stopping_)
                    break;
                item = std::move(queue_.front());
                queue_.pop_front();
            }
            if (item->fn) {
                item->fn();
                Finish(*item, 0);
            } else {
                const int result = proxy_->DeliverRecord(item->record, 0);
                if (item->send)
                    Finish(*item, result);
            }
        }
        std::deque<std::shared_ptr<Item>> left;
        {
            std::lock_guard<std::mutex> lock(mu_);
            left.swap(queue_);
        }
        for (auto& item : left) {
            if (!item->send && !item->fn)
                item->record->Discard();
            Finish(*item, 0);
        }
    }

    iTivolkProxy* proxy_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::shared_ptr<Item>> queue_;
    bool held_ = false;
    bool stopping_ = false;
    std::thread thread_;      // starts once everything above is made
    std::thread::id hostId_;  // thread_'s, kept after the join
};
