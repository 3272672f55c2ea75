/*
 * Keeps a map from text to a sent flag: Record inserts, Step flips the first unsent entry once it
 * is dealt with, Unsent counts the rest.
 */
#include "app/shell/AssertionReport.h"

#include "app/shell/ServiceMessages.h"
#include "foundation/tree/serialize_utf8.h"

bool AssertionReport::Record(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Sent texts are never erased and count toward the cap too.
    if (texts_.size() >= kMaxTexts)
        return false;
    return texts_.emplace(text, false).second;
}

bool AssertionReport::Step(const Send& send) {
    std::string text;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [candidate, sent] : texts_) {
            if (!sent) {
                text = candidate;
                found = true;
                break;
            }
        }
    }
    if (!found)
        return false;
    serialize_utf8 head("HEAD");
    // A text that cannot be an item value (0xFE, 0xFF) still counts as reported.
    const bool storable = head.set_attr("ASSERT", text);
    // An unstorable text skips the send but is still marked below; left unsent, it would be picked
    // first on every tick and block the texts after it.
    const bool sent =
        !storable || (send && send(ServiceMessages::kAssertReport, head.generate(false)));
    if (sent) {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_[text] = true;
    }
    return sent && storable;
}

size_t AssertionReport::Unsent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const auto& entry : texts_)
        n += !entry.second;
    return n;
}
