// Work over a long list split between two threads: the second half on a thread of its own while
// the calling thread does the first. For work whose items do not depend on one another (each
// writes only its own results), on a large vault it takes about half the time on two cores.
#pragma once

#include <cstddef>
#include <system_error>
#include <thread>

// Calls work(begin, end) for [0, count): once for the whole range below `twoFrom` items, else for
// both halves at once. When no thread can be had, the calling thread does the second half too.
template <typename TWork>
void InTwoHalves(std::size_t count, std::size_t twoFrom, const TWork& work) noexcept
{
    if (count < twoFrom) {
        work(std::size_t{0}, count);
        return;
    }
    const std::size_t half = count / 2;
    std::thread second;
    try {
        second = std::thread([&work, half, count] { work(half, count); });
    } catch (const std::system_error&) {
        work(half, count);
    }
    work(std::size_t{0}, half);
    if (second.joinable()) {
        second.join();
    }
}
