#include "rvNamedList.h"

#include "rvAssert.h"

bool rvNamedList::Add(const std::string& s)
{
    if (!_seen.insert(s).second) return false;
    if (_asNamed.size() <= kMaxNamed) _asNamed.push_back(s);
    return true;
}

const std::string& rvNamedList::First() const
{
    static const std::string sNone;
    return _asNamed.empty() ? sNone : _asNamed.front();
}

std::string rvNamedList::Said(size_t nFrom) const
{
    rvAssert(nFrom <= 1);
    if (_seen.size() <= nFrom) return "";
    const size_t nAll = _seen.size() - nFrom;
    const size_t nNamed = nAll <= kMaxNamed ? nAll : kMaxNamed;
    std::string s;
    for (size_t i = 0; i < nNamed; ++i)
    {
        if (i > 0) s += (i + 1 == nNamed && nNamed == nAll) ? " and " : ", ";
        s += _asNamed[nFrom + i];
    }
    if (nAll > nNamed) s += " and " + std::to_string(nAll - nNamed) + " more";
    return s;
}
