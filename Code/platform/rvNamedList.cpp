/*
 * Implements the kept list: Add and AddDistinct store only the first kMaxNamed + 1 names, in
 * order, and Said joins up to kMaxNamed of them and counts the rest.
 */
#include "rvNamedList.h"

#include "rvAssert.h"

bool rvNamedList::Add(const std::string& s)
{
    if (!_seen.insert(s).second) return false;
    if (_asNamed.size() <= kMaxNamed) _asNamed.push_back(s);
    return true;
}

void rvNamedList::AddDistinct(const std::string& s)
{
    ++_nDistinct;
    if (_asNamed.size() <= kMaxNamed) _asNamed.push_back(s);
}

const std::string& rvNamedList::First() const
{
    static const std::string sNone;
    return _asNamed.empty() ? sNone : _asNamed.front();
}

std::string rvNamedList::Said(size_t nFrom) const
{
    rvAssert(nFrom <= 1);
    if (Count() <= nFrom) return "";
    const size_t nAll = Count() - nFrom;
    // kMaxNamed + 1 are kept so that nFrom 1 still reaches index kMaxNamed. With 20 entries and
    // nFrom 0: nAll 20, nNamed 16, every joint ", ", then " and 4 more".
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
