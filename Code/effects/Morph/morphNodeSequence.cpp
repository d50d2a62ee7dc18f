/*
 * Moves the edges of a source line drawing onto the edges of a destination drawing, node by node,
 * over many frames. Build copies the owner's points and edges into the source shape and calls
 * MatchNodes. MatchNodes repeats source edges with new duplicate nodes when the source has fewer
 * nodes, sorts both shapes' edges into four quadrant rows, and lets AssignRow give each morph edge
 * a destination edge of its row. Step moves every node a fraction of its remaining distance toward
 * its target, and Render draws the optional outlines and then the visible morph edges. Save and
 * Restore copy the whole morph state.
 */
#include "effects/Morph/morphNodeSequence.h"

#include "Factory/rvEditorHook.h"

#include "rvAssert.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <cstdlib>

namespace
{
// The quadrant of a point, strict on both axes: -1 on an axis.
int Quadrant(const glm::vec2& p)
{
    // Example: (-1, -2) gives 0, (3, -1) gives 1, (-2, 4) gives 2 and (0, 5) gives -1, so an edge
    // starting on an axis joins no row.
    if (p.x < 0.f && p.y < 0.f) return 0;
    if (p.x > 0.f && p.y < 0.f) return 1;
    if (p.x < 0.f && p.y > 0.f) return 2;
    if (p.x > 0.f && p.y > 0.f) return 3;
    return -1;
}
} // namespace

void morphNodeSequence::Clear()
{
    // Only the derived morph data is dropped; _nNodeSource, _nNodeDest, _fSpeed and both shapes
    // stay as they are.
    _aMorphNodes.clear();
    _aDestNodes.clear();
    _aMorphEdges.clear();
    _nNodeCurrent = 0;
    _nEdgeCurrent = 0;
    for (int r = 0; r < kRows; ++r)
    {
        _aRows[r].clear();
        _aDestRows[r].clear();
        _aRowTarget[r].clear();
        _nRows[r] = 0;
        _nDestRows[r] = 0;
    }
}

size_t morphNodeSequence::State::Bytes() const
{
    // Counts element sizes, not vector capacities, so this is the size of the snapshot's contents
    // rather than its allocation.
    size_t n = sizeof(State) + aMorphNodes.size() * sizeof(MorphNode) + aDestNodes.size() * sizeof(glm::vec2) +
               aMorphEdges.size() * sizeof(glm::vec3);
    for (int r = 0; r < kRows; ++r)
        n += (aRows[r].size() + aDestRows[r].size()) * sizeof(RowEntry) + aRowTarget[r].size() * sizeof(int);
    return n;
}

morphNodeSequence::State morphNodeSequence::Save() const
{
    State state;
    state.aMorphNodes = _aMorphNodes;
    state.aDestNodes = _aDestNodes;
    state.aMorphEdges = _aMorphEdges;
    for (int r = 0; r < kRows; ++r)
    {
        state.aRows[r] = _aRows[r];
        state.aDestRows[r] = _aDestRows[r];
        state.aRowTarget[r] = _aRowTarget[r];
    }
    state.nNodeSource = _nNodeSource;
    state.nNodeDest = _nNodeDest;
    state.nNodeCurrent = _nNodeCurrent;
    state.nEdgeCurrent = _nEdgeCurrent;
    state.fSpeed = _fSpeed;
    return state;
}

void morphNodeSequence::Restore(const State& state)
{
    _aMorphNodes = state.aMorphNodes;
    _aDestNodes = state.aDestNodes;
    _aMorphEdges = state.aMorphEdges;
    for (int r = 0; r < kRows; ++r)
    {
        _aRows[r] = state.aRows[r];
        _aDestRows[r] = state.aDestRows[r];
        _aRowTarget[r] = state.aRowTarget[r];
        // Row counts are taken from the restored vectors rather than stored, so they always match
        // them.
        _nRows[r] = int(_aRows[r].size());
        _nDestRows[r] = int(_aDestRows[r].size());
    }
    _nNodeSource = state.nNodeSource;
    _nNodeDest = state.nNodeDest;
    _nNodeCurrent = state.nNodeCurrent;
    _nEdgeCurrent = state.nEdgeCurrent;
    _fSpeed = state.fSpeed;
}

void morphNodeSequence::Build()
{
    // The source shape is replaced entirely: only x and y of each owner point are kept, and no
    // node marks a line end.
    _SVGSource._aNodes.clear();
    _SVGSource._aEdges.clear();
    if (_paSourceNodes)
        for (const glm::vec3& p : *_paSourceNodes)
        {
            nanoSVG2Edge::Node node;
            node._v = glm::vec2(p.x, p.y);
            node._bEnd = false;
            _SVGSource._aNodes.push_back(node);
        }
    const int nNodes = int(_SVGSource._aNodes.size());
    if (_paSourceEdges)
        for (const glm::vec3& e : *_paSourceEdges)
        {
            // Edges index the owner's own points.
            rvAssert(e.x >= 0.f && int(e.x) < nNodes);
            rvAssert(e.y >= 0.f && int(e.y) < nNodes);
            _SVGSource._aEdges.push_back(e);
        }
    // The counts are set after copying because MatchNodes reads _nNodes and _nEdges, not the
    // vector sizes.
    _SVGSource._nNodes = nNodes;
    _SVGSource._nEdges = int(_SVGSource._aEdges.size());
    MatchNodes();
}

void morphNodeSequence::MatchNodes()
{
    Clear();
    const int Ns = _SVGSource._nNodes, Es = _SVGSource._nEdges;
    const int Nd = _SVGDest._nNodes, Ed = _SVGDest._nEdges;
    _nNodeSource = Ns;
    _nNodeDest = Nd;
    // Without source edges there is nothing to move: the morph stays empty.
    if (Es < 1) return;

    // When the source has fewer nodes than the destination, each source edge is repeated count
    // times. Example: Es 3, Ed 10, Ns 4, Nd 12 gives count 10 / 3 + 1 = 4 and 12 morph edges, at
    // least as many as the destination has.
    int count = 1;
    _nEdgeCurrent = Es;
    if (Ns < Nd)
    {
        count = Ed / Es + 1;
        _nEdgeCurrent = Es * count;
    }
    // The source's own nodes, then two new nodes for each repeat of an edge: no more (a room of
    // twice the destination's edges per repeat took gigabytes for a single source edge).
    const int capacity = Ns + 2 * Es * (count - 1) + 1;
    _nNodeCurrent = capacity;

    _aMorphNodes.assign(size_t(capacity), MorphNode());
    _aMorphEdges.assign(size_t(_nEdgeCurrent), glm::vec3(0.f));
    for (int r = 0; r < kRows; ++r)
    {
        _aRows[r].reserve(size_t(_nEdgeCurrent));
        _aRowTarget[r].reserve(size_t(_nEdgeCurrent));
        _aDestRows[r].reserve(size_t(Ed));
    }
    _aDestNodes.resize(_SVGDest._aNodes.size());
    for (size_t i = 0; i < _SVGDest._aNodes.size(); ++i)
        _aDestNodes[i] = _SVGDest._aNodes[i]._v;

    // Morph graph: copy 0 is the source edge itself, further copies get new duplicate nodes.
    for (int n = 0; n < Ns; ++n)
        _aMorphNodes[size_t(n)]._v = _SVGSource._aNodes[size_t(n)]._v;
    int nNodeSrcMax = Ns;
    for (int j = 0; j < Es; ++j)
    {
        const glm::vec3& edge = _SVGSource._aEdges[size_t(j)];
        const glm::vec2 a = _SVGSource._aNodes[size_t(edge.x)]._v;
        const glm::vec2 b = _SVGSource._aNodes[size_t(edge.y)]._v;
        for (int l = 0; l < count; ++l)
        {
            // Morph edge j * count + l keeps the copies of one source edge next to each other;
            // copy 0 reuses the source nodes.
            glm::vec3& morphEdge = _aMorphEdges[size_t(j * count + l)];
            if (l == 0)
            {
                morphEdge = edge;
                continue;
            }
            // Each extra copy takes two fresh slots; in the example the slots run to index 21 of
            // the 23 allocated.
            rvAssert(nNodeSrcMax + 1 < _nNodeCurrent);
            _aMorphNodes[size_t(nNodeSrcMax)]._v = a;
            _aMorphNodes[size_t(nNodeSrcMax)]._bDuplicate = true;
            _aMorphNodes[size_t(nNodeSrcMax + 1)]._v = b;
            _aMorphNodes[size_t(nNodeSrcMax + 1)]._bDuplicate = true;
            morphEdge = glm::vec3(float(nNodeSrcMax), float(nNodeSrcMax + 1), edge.z);
            nNodeSrcMax += 2;
        }
    }
    // From here _nNodeCurrent is the number of used nodes: 22 in the example, one below the
    // allocation.
    _nNodeCurrent = nNodeSrcMax;

    // Destination rows by the quadrant of each edge's first node.
    for (int e = 0; e < Ed; ++e)
    {
        const glm::vec3& edge = _SVGDest._aEdges[size_t(e)];
        // A destination edge is filed by its first node only; edges starting on an axis join no
        // destination row.
        const int q = Quadrant(_aDestNodes[size_t(edge.x)]);
        if (q < 0) continue;
        RowEntry entry;
        entry._fNode1 = edge.x;
        entry._fNode2 = edge.y;
        _aDestRows[q].push_back(entry);
    }
    for (int r = 0; r < kRows; ++r)
        _nDestRows[r] = int(_aDestRows[r].size());

    // Morph rows: the quadrant's own row while it has room, then its neighbours.
    auto room = [&](int r) { return int(_aRows[r].size()) < _nDestRows[r]; };
    for (int e = 0; e < _nEdgeCurrent; ++e)
    {
        const glm::vec3& edge = _aMorphEdges[size_t(e)];
        const MorphNode& n1 = _aMorphNodes[size_t(edge.x)];
        const MorphNode& n2 = _aMorphNodes[size_t(edge.y)];
        const float x = n1._v.x, y = n1._v.y;
        int row = -1;
        switch (Quadrant(n1._v))
        {
        case 0:
            // In quadrant 0 a full own row sends the edge to row 2 when y > x and row 2 has room,
            // else to row 1 if it has room. Otherwise it goes to row 3 without a room check; cases
            // 1 and 2 end the same way.
            row = room(0) ? 0 : (y > x && room(2)) ? 2 : room(1) ? 1 : 3;
            break;
        case 1:
            row = room(1) ? 1 : (std::fabs(y) > x && room(0)) ? 0 : room(3) ? 3 : 2;
            break;
        case 2:
            row = room(2) ? 2 : (y > std::fabs(x) && room(3)) ? 3 : room(0) ? 0 : 1;
            break;
        case 3:
            // Unlike the other quadrants, a full quadrant 3 sends a non-duplicate edge to a random
            // row, and an edge touching a duplicate node to no row at all.
            if (room(3))
                row = 3;
            else if (y > x && room(2))
                row = 2;
            else if (room(1))
                row = 1;
            else if (!n1._bDuplicate && !n2._bDuplicate)
                row = std::rand() % 4;
            break;
        default:
            break;
        }
        // Skipped edges are never moved or drawn.
        if (row < 0) continue;
        RowEntry entry;
        entry._fNode1 = edge.x;
        entry._fNode2 = edge.y;
        _aRows[row].push_back(entry);
        // Target -1 until AssignRow fills it; StepRow ignores entries still at -1.
        _aRowTarget[row].push_back(-1);
    }
    for (int r = 0; r < kRows; ++r)
    {
        _nRows[r] = int(_aRows[r].size());
        // When the destination row is empty, AssignRow returns at once and the row's targets stay
        // -1.
        if (_nRows[r] > 0) AssignRow(r);
    }
}

// Deals out the destination edges round robin. Example: five morph entries and two destination
// edges give targets 0, 1, 0, 1, 0.
void morphNodeSequence::AssignRow(int row)
{
    std::vector<RowEntry>& dest = _aDestRows[row];
    if (dest.empty()) return;
    for (int i = 0; i < _nRows[row]; ++i)
    {
        int target = -1;
        // Ends because dest is not empty: after all flags are cleared, entry 0 is free.
        while (target < 0)
        {
            for (size_t k = 0; k < dest.size() && target < 0; ++k)
                if (!dest[k]._bTaken) target = int(k);
            if (target < 0)
                for (RowEntry& d : dest)
                    d._bTaken = false;
        }
        dest[size_t(target)]._bTaken = true;
        dest[size_t(target)]._bVisible = true;
        _aRowTarget[row][size_t(i)] = target;
    }
}

bool morphNodeSequence::MoveNode(int n, int m, float dt)
{
    if (n < 0 || n >= int(_aMorphNodes.size()) || m < 0 || m >= int(_aDestNodes.size())) return false;
    MorphNode& node = _aMorphNodes[size_t(n)];
    // A node shared by several edges moves only once per Step; Step clears _bMoved after every
    // row.
    if (node._bMoved) return false;
    const glm::vec2 delta = _aDestNodes[size_t(m)] - node._v;
    const float D = glm::length(delta);
    if (D == 0.f) return false;
    // Each step covers dt * _fSpeed of the remaining distance. Example: 0.25 of 8 moves 2 and
    // leaves 6. A fraction above 1 snaps the node onto its target and returns false.
    const glm::vec2 step = delta * dt * _fSpeed;
    if (glm::length(step) > D)
    {
        node._v = _aDestNodes[size_t(m)];
        return false;
    }
    node._v += step;
    node._bMoved = true;
    return true;
}

bool morphNodeSequence::StepRow(int row, float dt)
{
    bool moved = false;
    for (int i = 0; i < _nRows[row]; ++i)
    {
        RowEntry& entry = _aRows[row][size_t(i)];
        const int target = _aRowTarget[row][size_t(i)];
        if (entry._bDone || target < 0) continue;
        RowEntry& dest = _aDestRows[row][size_t(target)];
        // The two moves are separate statements so both ends move, even when the first one moves.
        const bool c = MoveNode(int(entry._fNode1), int(dest._fNode1), dt);
        const bool d = MoveNode(int(entry._fNode2), int(dest._fNode2), dt);
        if (c || d)
        {
            moved = true;
            continue;
        }
        // A settled entry is hidden. The first one to settle on a destination edge claims it and
        // stays visible; later entries sharing that destination stay hidden and are checked again
        // each step.
        entry._bVisible = false;
        if (!dest._bDone)
        {
            dest._bDone = true;
            entry._bDone = true;
            entry._bVisible = true;
        }
    }
    return moved;
}

void morphNodeSequence::Step(float dt)
{
    for (int r = 0; r < kRows; ++r)
        StepRow(r, dt);
    // Cleared after all four rows, so a node used in two rows also moves only once per Step.
    for (MorphNode& n : _aMorphNodes)
        n._bMoved = false;
}

void morphNodeSequence::DrawRow(int row)
{
    vector_display* display = rvSceneDisplay::BindedDisplay();
    const glm::mat4& m = _Transform._mMatrix;
    for (int i = 0; i < _nRows[row]; ++i)
    {
        const RowEntry& entry = _aRows[row][size_t(i)];
        if (!entry._bVisible) continue;
        MorphNode& n1 = _aMorphNodes[size_t(entry._fNode1)];
        MorphNode& n2 = _aMorphNodes[size_t(entry._fNode2)];
        // Each visible entry becomes one two-point strip, with its nodes mapped by _Transform's
        // matrix.
        const glm::vec4 a = m * glm::vec4(n1._v, 0.f, 1.f);
        const glm::vec4 b = m * glm::vec4(n2._v, 0.f, 1.f);
        vector_display_strip_begin(display, a.x, a.y, a.z);
        vector_display_strip_to(display, b.x, b.y, b.z);
        vector_display_strip_end(display);
        n1._bMoved = false;
        n2._bMoved = false;
    }
}

void morphNodeSequence::Render()
{
    rvEditorHook<&morphNodeSequence::Render>::Call(
        *this); // the "Current Seq" window (morphNodeSequenceEditor.cpp)

    vector_display* display = rvSceneDisplay::BindedDisplay();
    if (_bDisplaySource)
    {
        _SVGSource.Draw(glm::vec4(1.f));
        vector_display_set_rgb(display, 0.1f, 0.1f, 0.1f);
    }
    if (_bDisplayDest) _SVGDest.Draw(glm::vec4(1.f));
    // _vColor is set last, so the morph rows are drawn in it, whatever the outlines left set.
    vector_display_set_rgb(display, _vColor.r, _vColor.g, _vColor.b);
    for (int r = 0; r < kRows; ++r)
        DrawRow(r);
}
