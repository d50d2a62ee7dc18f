#pragma once
// What the kernel says of this process's memory: a line of /proc/self/status ("VmRSS": resident
// now, "VmHWM": the peak) in kB, or -1 where it cannot be read.
#include <cstdio>
#include <string>

namespace rvBench
{
inline long StatusKilobytes(const char* pszField)
{
    long kb = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r"))
    {
        const std::string format = std::string(pszField) + ": %ld kB";
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, format.c_str(), &kb) == 1) break;
        std::fclose(f);
    }
    return kb;
}
} // namespace rvBench
