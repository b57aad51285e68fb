#pragma once
// Estimates of one computation that share a fault (no result, or an ill-conditioned fit): how many,
// for which reasons, and the first few by name, so that a failed estimate is reported instead of
// being shown as zero strain.

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ostrel {

class EstimateTally {
public:
    EstimateTally() = default;
    EstimateTally(const EstimateTally& other);
    EstimateTally& operator=(const EstimateTally& other);

    // Forgets everything; `total` is the number of estimates the computation attempts.
    void reset(std::size_t total);
    // Records that estimate `index` (its place in the computation's own order), called `label`,
    // has the fault because of `reason`. Safe to call from several threads; the names kept are
    // those of the lowest indexes, so they do not depend on the order of the threads.
    void add(std::size_t index, const std::string& label, const std::string& reason);

    std::size_t count() const;
    std::size_t total() const;
    // With `what` "have no result": "3 of 120 have no result (2 singular fit, 1 too few
    // stations); first: A, B, C", or empty when no estimate has the fault.
    std::string summary(const std::string& what) const;
    // The reasons with their counts ("2 singular fit, 1 too few stations"); a lone estimate's
    // reason without its count.
    std::string reasons() const;

private:
    std::string reasonsLocked() const;
    static constexpr std::size_t kNamed = 5;
    mutable std::mutex mutex_;
    std::size_t total_ = 0, count_ = 0;
    std::map<std::string, std::size_t> reasons_;
    std::map<std::size_t, std::string> first_;
};

}  // namespace ostrel
