#pragma once
// A path picture for the circuit board's tests, as PNG bytes.
#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rvTest
{
// A path picture of 32 x 8 pixels whose row 4 is a trace from side to side: electrons run along it
// and come back round.
inline std::string RowPath()
{
    std::vector<uint8_t> rgba(32 * 8 * 4, 0);
    for (int x = 0; x < 32; ++x)
        rgba[size_t(4 * 32 + x) * 4] = 255;
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    std::string png;
    stbi_write_png_to_func([](void* ctx, void* data, int size)
                           { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size_t(size)); },
                           &png, 32, 8, 4, rgba.data(), 32 * 4);
    return png;
}
} // namespace rvTest
