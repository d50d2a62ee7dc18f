#pragma once
// The places or values one message names when many share a fault ("mesh 0 primitive 3",
// "\"Steel\" (line 12)"): each distinct one kept once, in the order first met, and said as one
// list, the first kMaxNamed by name and the rest counted:
//
//   "a", "b" and "c"
//   "a", "b", ... "p" and 3 more
//
// Adding is linear in what is added (a hashed set), so a file that names a hundred thousand places
// costs no more than reading them.
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

class rvNamedList
{
public:
    static constexpr size_t kMaxNamed = 16;

    // True when s was not held before.
    bool Add(const std::string& s);
    // Adds an entry that differs from every one before by what it is (it names a line of a file of
    // its own): only the first kMaxNamed + 1 are kept, the rest counted, so a file of ten million
    // lines that cannot be read costs a count, not ten million strings. Holds does not see them.
    void AddDistinct(const std::string& s);
    bool Holds(const std::string& s) const { return _seen.count(s) > 0; }
    bool Empty() const { return Count() == 0; }
    // Distinct entries added.
    size_t Count() const { return _seen.size() + _nDistinct; }
    // The first entry added ("" when none).
    const std::string& First() const;
    // The entries from the nFrom-th on (nFrom 0 or 1: all, or all but the first), as one list: the
    // first kMaxNamed of them by name, joined by ", " and a last " and ", or followed by " and N
    // more" for the rest. "" when there are none.
    std::string Said(size_t nFrom = 0) const;

private:
    std::unordered_set<std::string> _seen;
    std::vector<std::string> _asNamed; // the first kMaxNamed + 1, in order
    size_t _nDistinct = 0;             // entries added by AddDistinct
};
