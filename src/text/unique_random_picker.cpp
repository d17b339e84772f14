#include "text/unique_random_picker.h"

namespace qm {

int UniqueRandomPicker::slot(long long i) const {
    if (!dense_.empty()) return dense_[static_cast<size_t>(i)];
    auto it = moved_.find(i);
    return it != moved_.end() ? it->second : static_cast<int>(low_ + i);
}

int UniqueRandomPicker::draw(int low, int high, RandomSource& random) {
    if (remaining_ == 0) {
        if (high < low) return low;
        low_ = low;
        remaining_ = static_cast<long long>(high) - low + 1;
        moved_.clear();
        dense_.clear();
        if (remaining_ <= kDenseRange)
            for (long long i = 0; i < remaining_; ++i) dense_.push_back(static_cast<int>(low_ + i));
    }
    // Uniform among the numbers not yet drawn in this cycle; the last slot's
    // number takes the place of the one drawn. The source is the caller's and
    // is not reseeded here: reseeding from a coarse clock at every draw would
    // hand out the same number to draws made within one clock tick.
    const long long k = random.below(remaining_);
    const int number = slot(k);
    const long long last = remaining_ - 1;
    if (!dense_.empty()) {
        dense_[static_cast<size_t>(k)] = dense_[static_cast<size_t>(last)];
        dense_.pop_back();
    } else {
        if (k != last) moved_[k] = slot(last);
        moved_.erase(last);
    }
    --remaining_;
    return number;
}

void UniqueRandomPicker::reset() {
    remaining_ = 0;
    moved_.clear();
    dense_.clear();
}

}  // namespace qm
