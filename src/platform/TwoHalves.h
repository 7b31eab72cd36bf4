#pragma once

#include <cstddef>
#include <thread>

// work(from, to) over [0, count) in two halves, the second on a thread of its own, when there are at least
// `least` items; in one call otherwise. Returns whether it was split (work(0, half) ran, then the other
// half had finished).
template <typename Work> bool inTwoHalves(size_t count, size_t least, const Work& work)
{
    if (count < least || count < 2) {
        work(size_t(0), count);
        return false;
    }
    const size_t half = count / 2;
    std::thread other([&work, half, count] { work(half, count); });
    work(size_t(0), half);
    other.join();
    return true;
}
