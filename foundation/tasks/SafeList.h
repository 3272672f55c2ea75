#pragma once
// A list shared between threads, locked per operation, with a running count of pushed items
// beside the list's own size.
#include <cstddef>
#include <list>
#include <mutex>

template <class T>
class SafeList {
public:
    void PushBack(T item) {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(std::move(item));
        ++count_;
    }

    // Takes the first item; false when the list is empty.
    bool PopFront(T& item) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (items_.empty())
            return false;
        item = std::move(items_.front());
        items_.pop_front();
        --count_;
        return true;
    }

    size_t Count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

private:
    mutable std::mutex mutex_;
    std::list<T> items_;
    size_t count_ = 0;
};
