/*
 * A mutex-guarded list that producers fill and one call empties.
 */
#include "app/shell/NoticeQueue.h"

bool NoticeQueue::Push(std::wstring title, std::wstring text) {
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.push_back({std::move(title), std::move(text)});
    return notices_.size() == 1;
}

std::vector<NoticeQueue::Notice> NoticeQueue::TakeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Leaves an empty list behind, so the next Push returns true again.
    return std::exchange(notices_, {});
}

size_t NoticeQueue::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return notices_.size();
}
