#pragma once
// The median and the best of a bench's samples; -1 for none.
#include <algorithm>
#include <vector>

namespace benchsupport {

inline double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double best(const std::vector<double>& v) { return v.empty() ? -1 : *std::min_element(v.begin(), v.end()); }

}  // namespace benchsupport
