#pragma once
// The items of a timeline by window: which windows [Start, End) (in frames) hold a time, found in
// time growing with the logarithm of their number and the number found, not with the number of
// windows. The windows are sorted by Start into an implicit balanced tree (the middle of each range
// is its root) where every node keeps the largest End below it.
#include <cstddef>
#include <vector>

class rvWindowIndex
{
public:
    struct Window
    {
        int nStart;
        int nEnd;
    };
    // Indexes these windows; a window's place in the list is the position a query gives back.
    void Build(const std::vector<Window>& windows);
    // Appends to `out`, in ascending order, the positions of the windows that hold t seconds: those
    // with t >= Start / 60 and t < End / 60, both computed in single precision as the timeline
    // computes them (a window whose End is not after its Start holds no time; a NaN holds none).
    void Query(float t, std::vector<int>& out) const;
    // The largest End, or `none` when there is no window.
    int MaxEnd(int none) const { return _aNodes.empty() ? none : _aNodes[Root()].nMaxEnd; }
    std::size_t Size() const { return _aNodes.size(); }

private:
    struct Node
    {
        int nStart;
        int nEnd;
        int nMaxEnd; // the largest End of the node's range
        int nPos;    // the window's position in the list built from
    };
    std::vector<Node> _aNodes; // sorted by Start (then position)
    static size_t Mid(size_t lo, size_t hi) { return lo + (hi - lo) / 2; }
    size_t Root() const { return Mid(0, _aNodes.size()); }
    int FillMaxEnd(size_t lo, size_t hi);
    void Collect(size_t lo, size_t hi, float t, std::vector<int>& out) const;
};
