// What the benchmarks share: the clock they time with and the reading of
// their count arguments.
#pragma once

#include <chrono>
#include <cstdlib>

// A monotonic time in milliseconds, for differences only.
inline double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The positive count given as argument index, or fallback when it is
// missing or not a positive number.
inline int ArgOr(int argc, char** argv, int index, int fallback) {
    if (argc <= index) return fallback;
    const int value = std::atoi(argv[index]);
    return value > 0 ? value : fallback;
}
