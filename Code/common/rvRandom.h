#pragma once
// The seeded generator of the simulations that must replay identically: a 32-bit linear
// congruential state (state * 1664525 + 1013904223) turned into a float in [0, 1) by taking
// 23 bits of the new state in reverse byte order (bits 24-31 low, 16-23 middle, 8-14 high).
#include <cstdint>
#include <ctime>
#include <string>

inline float rvRandomNext(uint32_t& nState)
{
    nState = nState * 1664525u + 1013904223u;
    const uint32_t s = nState;
    const uint32_t m = ((s >> 24) & 0xFFu) | (((s >> 16) & 0xFFu) << 8) | (((s >> 8) & 0x7Fu) << 16);
    return float(m) * (1.0f / 8388608.0f);
}

// A seed of its own for the nth of a series that starts from nSeed (a tick of a simulation, a burst
// of a game): a counter-based hash (splitmix64's finaliser), so that the numbers the nth draws do
// not depend on what the ones before it drew, nor on how many there were.
inline uint32_t rvCounterSeed(uint32_t nSeed, uint64_t n)
{
    uint64_t x = (uint64_t(nSeed) << 32 | 0x9E3779B9u) + n * 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((x ^ (x >> 31)) >> 32);
}

// The seed of the effects whose numbers differ from run to run: the wall clock's seconds at their
// start, or the seed rvClockSeedFixed() holds when it is not 0. A check that compares two runs
// fixes it for the time it runs and puts 0 back.
inline unsigned& rvClockSeedFixed()
{
    static unsigned nFixed = 0;
    return nFixed;
}

inline unsigned rvClockSeed()
{
    return rvClockSeedFixed() != 0 ? rvClockSeedFixed() : unsigned(std::time(nullptr));
}

// The seed of a simulation's own numbers, from its effect's name (FNV-1a): what it shows does not
// depend on what else drew numbers before it, nor on how many frames led there.
inline unsigned rvSeedOfName(const std::string& sName)
{
    unsigned nState = 2166136261u;
    for (unsigned char c : sName)
        nState = (nState ^ c) * 16777619u;
    return nState;
}
