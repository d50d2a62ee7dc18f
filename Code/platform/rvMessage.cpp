#include "rvMessage.h"

#include "rvUtf8.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace
{
std::mutex g_firstMutex;
// Never destroyed: a message may be said while the process ends.
std::set<std::string>& FirstTimes()
{
    static std::set<std::string>* s_pKeys = new std::set<std::string>();
    return *s_pKeys;
}
} // namespace

bool rvFirstTime(const std::string& key)
{
    std::lock_guard<std::mutex> lock(g_firstMutex);
    return FirstTimes().insert(key).second;
}

void rvForgetFirstTimes()
{
    std::lock_guard<std::mutex> lock(g_firstMutex);
    FirstTimes().clear();
}

std::string rvQuoted(const std::string& s)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < s.size();)
    {
        if (out.size() > kMaxQuotedBytes) return out + "...";
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = rvUtf8Length(s, i);
        if (n > 1)
            out.append(s, i, n);
        else if (n == 0)
            out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
        else if (c == '"' || c == '\\')
            out += std::string("\\") + char(c);
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F)
            out += std::string("\\u00") + kHex[c >> 4] + kHex[c & 15];
        else
            out += char(c);
        i += n > 0 ? n : 1;
    }
    return out + '"';
}

namespace
{
struct Tally
{
    rvMessageKind kind;
    std::function<std::string(size_t)> say;
    size_t nCount;
};
std::mutex g_tallyMutex;
int g_nTallyScopes = 0;
// In the order the keys were first met.
std::vector<std::pair<std::string, Tally>>& Tallies()
{
    static std::vector<std::pair<std::string, Tally>>* s_pTallies =
        new std::vector<std::pair<std::string, Tally>>();
    return *s_pTallies;
}
} // namespace

rvTallyScope::rvTallyScope()
{
    std::lock_guard<std::mutex> lock(g_tallyMutex);
    ++g_nTallyScopes;
}

rvTallyScope::~rvTallyScope()
{
    std::vector<std::pair<std::string, Tally>> said;
    {
        std::lock_guard<std::mutex> lock(g_tallyMutex);
        if (--g_nTallyScopes > 0) return;
        said.swap(Tallies());
    }
    for (const auto& entry : said)
        rvReport(entry.second.kind, "%s", entry.second.say(entry.second.nCount).c_str());
}

void rvTally(const std::string& key, rvMessageKind kind, const std::function<std::string(size_t nCount)>& say)
{
    {
        std::lock_guard<std::mutex> lock(g_tallyMutex);
        if (g_nTallyScopes > 0)
        {
            auto& tallies = Tallies();
            for (auto& entry : tallies)
                if (entry.first == key)
                {
                    ++entry.second.nCount;
                    return;
                }
            tallies.push_back({key, Tally{kind, say, 1}});
            return;
        }
    }
    if (rvFirstTime("tally\n" + key)) rvReport(kind, "%s", say(1).c_str());
}

const char* rvMessagePrefix(rvMessageKind kind)
{
    return kind == rvMessageKind::Error ? "morvane: error: " : "morvane: warning: ";
}

void rvReportV(rvMessageKind kind, const char* format, va_list args)
{
    // Formatted first, so that the line goes out in one write even from several threads.
    std::string line = rvMessagePrefix(kind);
    if (format)
    {
        va_list copy;
        va_copy(copy, args);
        const int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (n > 0)
        {
            std::string text(size_t(n) + 1, '\0');
            std::vsnprintf(text.data(), text.size(), format, args);
            text.resize(size_t(n));
            line += text;
        }
    }
    if (line.back() != '\n') line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void rvReport(rvMessageKind kind, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    rvReportV(kind, format, args);
    va_end(args);
}
