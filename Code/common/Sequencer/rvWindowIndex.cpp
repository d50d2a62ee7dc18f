#include "Sequencer/rvWindowIndex.h"

#include <algorithm>

void rvWindowIndex::Build(const std::vector<Window>& windows)
{
    _aNodes.clear();
    _aNodes.reserve(windows.size());
    for (size_t i = 0; i < windows.size(); ++i)
        _aNodes.push_back({windows[i].nStart, windows[i].nEnd, windows[i].nEnd, int(i)});
    std::sort(_aNodes.begin(), _aNodes.end(),
              [](const Node& a, const Node& b)
              { return a.nStart != b.nStart ? a.nStart < b.nStart : a.nPos < b.nPos; });
    if (!_aNodes.empty()) FillMaxEnd(0, _aNodes.size());
}

int rvWindowIndex::FillMaxEnd(size_t lo, size_t hi)
{
    const size_t mid = Mid(lo, hi);
    Node& node = _aNodes[mid];
    node.nMaxEnd = node.nEnd;
    if (lo < mid) node.nMaxEnd = std::max(node.nMaxEnd, FillMaxEnd(lo, mid));
    if (mid + 1 < hi) node.nMaxEnd = std::max(node.nMaxEnd, FillMaxEnd(mid + 1, hi));
    return node.nMaxEnd;
}

// A frame converted to seconds in single precision is monotonic in the frame: a range whose largest
// End does not reach past t holds no window ending after it, and the windows right of one that
// starts after t start after it too. The conditions are written so that a NaN prunes everything.
void rvWindowIndex::Collect(size_t lo, size_t hi, float t, std::vector<int>& out) const
{
    while (lo < hi)
    {
        const size_t mid = Mid(lo, hi);
        const Node& node = _aNodes[mid];
        if (!(t < node.nMaxEnd / 60.0f)) return;
        Collect(lo, mid, t, out);
        if (!(t >= node.nStart / 60.0f)) return;
        if (t < node.nEnd / 60.0f) out.push_back(node.nPos);
        lo = mid + 1;
    }
}

void rvWindowIndex::Query(float t, std::vector<int>& out) const
{
    const size_t first = out.size();
    Collect(0, _aNodes.size(), t, out);
    std::sort(out.begin() + std::ptrdiff_t(first), out.end());
}
