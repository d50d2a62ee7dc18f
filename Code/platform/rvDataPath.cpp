#include "rvDataPath.h"

#include <vector>

const char* const kClimbingPathWhy = "climbs above the folder it starts from with \"..\"";

bool rvNormalDataPath(const std::string& path, std::string& out)
{
    out.clear();
    std::vector<std::string> parts;
    for (size_t at = 0; at <= path.size();)
    {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part != "..")
            parts.push_back(part);
        else if (parts.empty())
            return false;
        else
            parts.pop_back();
    }
    if (!path.empty() && path[0] == '/') out = "/";
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? "/" : "") + parts[i];
    return true;
}
