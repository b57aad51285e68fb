/*
 * Counts faulty estimates under one mutex, tallying each reason in an ordered map and keeping the
 * labels of the kNamed lowest indexes in another. reset starts a computation afresh before its
 * adds. summary and reasons read the state under the same lock and share reasonsLocked, which
 * expects the caller to hold it already.
 */
#include "document/EstimateTally.h"

#include <iterator>

namespace ostrel {

// Copying goes through operator=, so the copy locks the source the same way; the new object's
// mutex is default-constructed, not copied.
EstimateTally::EstimateTally(const EstimateTally& other) { *this = other; }

EstimateTally& EstimateTally::operator=(const EstimateTally& other) {
    if (this == &other) return *this;
    // scoped_lock acquires both mutexes together, so two tallies copied into each other from
    // different threads cannot deadlock.
    std::scoped_lock lock(mutex_, other.mutex_);
    total_ = other.total_;
    count_ = other.count_;
    reasons_ = other.reasons_;
    first_ = other.first_;
    return *this;
}

void EstimateTally::reset(std::size_t total) {
    const std::lock_guard<std::mutex> lock(mutex_);
    total_ = total;
    count_ = 0;
    reasons_.clear();
    first_.clear();
}

void EstimateTally::add(std::size_t index, const std::string& label, const std::string& reason) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    ++reasons_[reason];
    // With kNamed 5 and indexes 2, 4, 7, 8, 9 kept, adding 3 inserts it and erases 9, the largest;
    // adding 12 changes nothing. When first_ is empty, the size test short-circuits before rbegin
    // is read.
    if (first_.size() < kNamed || index < first_.rbegin()->first) {
        first_[index] = label;
        if (first_.size() > kNamed) first_.erase(std::prev(first_.end()));
    }
}

std::size_t EstimateTally::count() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

std::size_t EstimateTally::total() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return total_;
}

std::string EstimateTally::reasonsLocked() const {
    // reasons_ has an entry here because both callers return early when count_ is 0.
    if (count_ == 1) return reasons_.begin()->first;
    std::string text;
    for (const auto& [reason, n] : reasons_) text += (text.empty() ? "" : ", ") + std::to_string(n) + " " + reason;
    return text;
}

std::string EstimateTally::reasons() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return count_ == 0 ? std::string() : reasonsLocked();
}

std::string EstimateTally::summary(const std::string& what) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == 0) return {};
    std::string text =
        std::to_string(count_) + " of " + std::to_string(total_) + " " + what + " (" + reasonsLocked() + "); first: ";
    bool firstName = true;
    for (const auto& [index, label] : first_) {
        if (!firstName) text += ", ";
        text += label;
        firstName = false;
    }
    // The ellipsis marks labels beyond the first kNamed that were not kept.
    if (count_ > first_.size()) text += ", ...";
    return text;
}

}  // namespace ostrel
