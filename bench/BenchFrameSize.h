#pragma once
// The size of the frame dump's pictures, as MORVANE_FRAME_SIZE gives it: "WxH", two whole numbers
// of pixels (1280x720), each side 1 to kMaxDumpSide. Read whole: anything else in the text, a sign,
// a blank or what follows the height, refuses it. No GL and no benchmark here, so the tests read it
// as the frame dump does.
#include <algorithm>
#include <string>

namespace rvBench
{
// The largest side of a dumped frame: the window's, which the virtual screen must hold.
constexpr int kMaxDumpSide = 4096;

// Reads "WxH" into w and h: "" when taken, else why not ("is not WxH ...", with w and h left as
// they were).
inline std::string ReadFrameSize(const char* pszSize, int& w, int& h)
{
    const char* const pszNotWxH = "is not WxH (two whole numbers of pixels, as 1280x720)";
    int side[2] = {0, 0};
    const char* p = pszSize;
    for (int i = 0; i < 2; ++i)
    {
        if (i == 1 && *p++ != 'x') return pszNotWxH;
        if (*p < '0' || *p > '9') return pszNotWxH;
        for (; *p >= '0' && *p <= '9'; ++p)
            side[i] = std::min(side[i] * 10 + (*p - '0'), kMaxDumpSide + 1); // no overflow, however long
    }
    if (*p != '\0') return std::string(pszNotWxH) + ": it goes on after the height";
    if (side[0] == 0 || side[1] == 0) return "has a side of 0 pixels";
    if (side[0] > kMaxDumpSide || side[1] > kMaxDumpSide)
        return "has a side larger than " + std::to_string(kMaxDumpSide) + " pixels";
    w = side[0];
    h = side[1];
    return std::string();
}
} // namespace rvBench
