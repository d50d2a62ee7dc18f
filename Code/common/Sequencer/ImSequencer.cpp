/*
 * Draws and edits an ImGui timeline of a SequenceInterface: a header with a ruler and play head,
 * one row per item with a draggable bar, rows with extra height that the sequence draws itself,
 * and a scroll bar whose thumb pans and whose end handles zoom. The zoom, drag and pan state sits
 * in namespace-level variables, so all timelines drawn through DrawTimeline share one zoom and one
 * drag at a time, and ResetState puts it back. Bars are read through ItemBar and changed only
 * through the sequence's AddItem and Move* calls. The selection and first visible frame belong to
 * the caller, passed by pointer.
 */
#include "Sequencer/ImSequencer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace ImSequencer
{
// The scale this call draws with. Wheel zoom changes only _fPixelsPerFrameTarget, which is clamped
// and copied here at the start of the next call; the scroll-bar handles set both at once.
float _fPixelsPerFrame = 1.f;
float _fPixelsPerFrameTarget = 1.f;
// Index of the item being dragged, or -1. _nDragPart says what is dragged: 1 for the left end, 2
// for the right end, 3 for the whole bar and with it the selection.
int _nDragItem = -1;
int _nDragPart = 0;
// Mouse x, in whole pixels, from which the next frame offset of an item drag is measured.
int _nDragStartX = 0;
bool _bDraggingPlayhead = false;
bool _bDraggingScrollBar = false;
bool _bResizingBarLeft = false;
bool _bResizingBarRight = false;
bool _bPanning = false;
// Where an Alt+middle-button pan started. A thumb drag of the scroll bar reuses this and
// _nPanStartFrame, storing the negated first frame there.
ImVec2 _vPanStart(0.f, 0.f);
int _nPanStartFrame = 0;

namespace
{
// Half-open test: a point on the min edge is inside and one on the max edge is not, so boxes that
// touch never both claim the mouse.
bool Inside(const ImVec2& p, const ImVec2& a, const ImVec2& b)
{
    return a.x <= p.x && p.x < b.x && a.y <= p.y && p.y < b.y;
}

// The sums of the extra heights of rows [0, i), for i from 0 to the row count: one pass, so a
// timeline of many rows lays them out in time linear in their number.
std::vector<int> CustomHeightsBefore(SequenceInterface* seq, int count)
{
    // Holds count + 1 entries: extra heights 0, 20 and 5 give 0, 0, 20, 25, and the last entry is
    // the total.
    std::vector<int> before(size_t(count) + 1, 0);
    for (int i = 0; i < count; ++i)
        before[size_t(i) + 1] = before[size_t(i)] + seq->ExtraHeight(i);
    return before;
}

bool Contains(const std::vector<int>& v, int value)
{
    return std::find(v.begin(), v.end(), value) != v.end();
}

// Limits a first visible frame the way the scroll bar does.
int LimitFirst(int f, int frameMin, int frameMax, int visible)
{
    // frameMin wins first, then the cap frameMax - visible, which never drops below frameMin.
    // Example with frameMin 0, frameMax 1000 and 300 visible: 900 becomes 700, and -5 becomes 0.
    if (f < frameMin) return frameMin;
    return std::min(f, std::max(frameMax - visible, frameMin));
}
} // namespace

// These values outlive every call and every timeline, so this is the only way they return to their
// start.
void ResetState()
{
    _fPixelsPerFrame = _fPixelsPerFrameTarget = 1.f;
    _nDragItem = -1;
    _nDragPart = 0;
    _nDragStartX = 0;
    _bDraggingPlayhead = _bDraggingScrollBar = _bResizingBarLeft = _bResizingBarRight = _bPanning = false;
    _vPanStart = ImVec2(0.f, 0.f);
    _nPanStartFrame = 0;
}

// Picks the label spacing L and tick spacing T, which stays L / 10. Both double until labels are
// at least 150 pixels apart or L reaches 2^28. At 1 pixel per frame L goes 10, 20, 40, 80, 160,
// giving ticks every 16 frames; at 5 pixels L is 40 and T is 4. Either output may be null.
void RulerSteps(float ppf, int* labelStep, int* tickStep)
{
    int L = 10, T = 1;
    while (L * ppf < 150.f && L < (1 << 28))
    {
        L *= 2;
        T *= 2;
    }
    if (labelStep) *labelStep = L;
    if (tickStep) *tickStep = T;
}

// Removes index, then puts it at the front, so the front is always the latest choice and anchors
// Shift ranges. With toggle, an index already present is removed and false is returned. clearFirst
// makes index the only entry.
bool SelectEntry(std::vector<int>* selection, int index, bool clearFirst, bool toggle)
{
    if (clearFirst) selection->clear();
    for (auto it = selection->begin(); it != selection->end();)
    {
        if (*it == index)
        {
            it = selection->erase(it);
            if (toggle) return false;
        }
        else
            ++it;
    }
    selection->insert(selection->begin(), index);
    return true;
}

// A 16-pixel square with a minus bar, plus a vertical bar when plus is set, lit while hovered. It
// returns only the hover, so each caller picks the mouse event that counts as a click.
bool DrawPlusMinusButton(ImDrawList* draw, ImVec2 pos, bool plus)
{
    const ImVec2 max(pos.x + 16.f, pos.y + 16.f);
    const bool over = Inside(ImGui::GetIO().MousePos, pos, max);
    const ImU32 col = over ? 0xFFFF8080 : 0x50FFFFFF;
    draw->AddRect(pos, max, col, 4.f, 0, 1.f);
    draw->AddLine(ImVec2(pos.x + 3.f, pos.y + 7.5f), ImVec2(pos.x + 13.f, pos.y + 7.5f), col, 2.f);
    if (plus) draw->AddLine(ImVec2(pos.x + 7.5f, pos.y + 3.f), ImVec2(pos.x + 7.5f, pos.y + 13.f), col, 2.f);
    return over;
}

// Runs layout, drawing and input for one timeline in one call. Every path returns false, so
// callers see changes only through currentFrame, expanded, the selection, firstFrame and the
// sequence's own calls.
bool DrawTimeline(SequenceInterface* seq, int* currentFrame, bool* expanded, std::vector<int>* selectionArg,
                  int* firstFrame)
{
    ImGuiIO& io = ImGui::GetIO();
    std::vector<int> noSelection;
    // A null selection or firstFrame becomes a local that lasts only for this call, so the code
    // below needs no checks and edits to it are dropped.
    std::vector<int>& sel = selectionArg ? *selectionArg : noSelection;
    int noFirst = 0;
    int& first = firstFrame ? *firstFrame : noFirst;
    const ImVec2 mouse = io.MousePos;
    const bool pressed = ImGui::IsMouseClicked(0);
    const bool released = ImGui::IsMouseReleased(0);

    // 0. Built but not drawn: the window's keys follow the focus, and Ctrl+Right scrolls by the
    // visible frames; neither needs an item.
    if (!seq->_bDrawn)
    {
        _fPixelsPerFrameTarget = ImClamp(_fPixelsPerFrameTarget, MIN_PIXELS_PER_FRAME, MAX_PIXELS_PER_FRAME);
        _fPixelsPerFrame = _fPixelsPerFrameTarget;
        const float hiddenWidth = ImGui::GetContentRegionAvail().x;
        seq->_bFocused =
            ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows | ImGuiFocusedFlags_NoPopupHierarchy);
        // Keeps _nVisibleFrames current while hidden, from the full available width.
        seq->_nVisibleFrames = std::max(int(std::floor((hiddenWidth - LEGEND_WIDTH) / _fPixelsPerFrame)), 1);
        ImGui::Dummy(ImVec2(hiddenWidth, float(ROW_HEIGHT)));
        return false;
    }

    // 1. Layout.
    ImGui::BeginGroup();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 canvas = ImGui::GetCursorScreenPos();
    const ImVec2 canvasSize = ImGui::GetContentRegionAvail();
    const float width = canvasSize.x;
    const int count = seq->ItemCount();
    const int frameMin = seq->FirstFrame();
    const int frameMax = seq->LastFrame();
    const int frameCount = frameMax - frameMin;
    std::vector<int> heightBefore = CustomHeightsBefore(seq, count);
    // Height of the child's content: one ROW_HEIGHT per row, all extra heights and one pixel.
    const int rowsHeight = ROW_HEIGHT * count + 1 + heightBefore[size_t(count)];
    float ppf = _fPixelsPerFrame;
    // At least one frame, so that the zoom and the scroll bar never divide by zero in a
    // window narrower than the legend.
    const int visible = std::max(int(std::floor((width - LEGEND_WIDTH) / ppf)), 1);
    // The thumb's share of the track is the visible frames' share of the timeline, at most all of
    // it. A 600-pixel track showing 300 of 1,200 frames gives 150 pixels.
    const float thumbWidth =
        std::max(width - LEGEND_WIDTH, 0.f) * std::min(float(visible) / float(std::max(frameCount, 1)), 1.f);

    // 2. Focus.
    // Popups opened from the window (file browsers, the add popup) are not its children: keys
    // pressed in them are not the timeline's.
    seq->_bFocused =
        ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows | ImGuiFocusedFlags_NoPopupHierarchy);
    const bool focused = seq->_bFocused;

    // 3. Panning with Alt and the middle button.
    if (focused && io.KeyAlt && io.MouseDown[2])
    {
        if (!_bPanning)
        {
            _vPanStart = mouse;
            _nPanStartFrame = first;
        }
        _bPanning = true;
        // Later frames of the gesture move first by the mouse's travel in frames: dragging 50
        // pixels right at 2 pixels per frame shows frames 25 earlier.
        first = _nPanStartFrame - int((mouse.x - _vPanStart.x) / ppf);
        if (first < frameMin)
            first = frameMin;
        else if (first > frameMax - visible)
            first = frameMax - visible;
    }
    // Letting go of the middle button ends the pan even if Alt or focus was lost first.
    if (_bPanning && !io.MouseDown[2]) _bPanning = false;

    // 4. Zoom changes show from the next call.
    _fPixelsPerFrameTarget = ImClamp(_fPixelsPerFrameTarget, MIN_PIXELS_PER_FRAME, MAX_PIXELS_PER_FRAME);
    _fPixelsPerFrame = _fPixelsPerFrameTarget;

    // 5. Everything fits.
    if (visible >= frameCount && firstFrame) first = frameMin;

    if (expanded && !*expanded)
    {
        // 6. Collapsed: the summary line only.
        ImGui::Dummy(ImVec2(width, float(ROW_HEIGHT)));
        draw->AddRectFilled(canvas, ImVec2(canvas.x + width, canvas.y + ROW_HEIGHT), 0xFF3D3837, 0);
        char text[64];
        snprintf(text, sizeof(text), "%d Frames / %d entries", frameCount, count);
        draw->AddText(ImVec2(canvas.x + 26.f, canvas.y + 2.f), 0xFFFFFFFF, text);
    }
    else
    {
        // 7. Header placeholder, then the rows' child frame.
        ImGui::Dummy(ImVec2(width, float(ROW_HEIGHT)));
        ImGui::PushStyleColor(ImGuiCol_FrameBg, 0);
        ImGui::PushStyleColor(ImGuiCol_ChildBg, 0);
        // The child takes what is left below the header, minus the scroll bar and 8 pixels. Its
        // horizontal scroll is forced to zero every call, because frames scroll through first;
        // ImGui scrolls only the rows vertically.
        ImGui::BeginChild(889, ImVec2(width, canvasSize.y - 8.f - ROW_HEIGHT - SCROLLBAR_HEIGHT), true);
        ImGui::SetScrollX(0.f);
        const ImVec2 childMin = ImGui::GetWindowPos();
        const ImVec2 childMax(childMin.x + ImGui::GetWindowSize().x, childMin.y + ImGui::GetWindowSize().y);
        // This dummy sets the child's scroll range. Its rect (contentMin, contentMax) moves with
        // the vertical scroll and is the origin of every row below.
        ImGui::Dummy(ImVec2(width, float(rowsHeight)));
        const ImVec2 contentMin = ImGui::GetItemRectMin();
        const ImVec2 contentMax = ImGui::GetItemRectMax();
        draw->AddRectFilled(canvas, ImVec2(canvas.x + canvasSize.x, canvas.y + canvasSize.y), 0xFF242424, 0);

        // 8. Play-head dragging in the header.
        if (focused && !_bDraggingScrollBar && _nDragItem < 0 && currentFrame && *currentFrame >= 0 &&
            Inside(mouse, ImVec2(canvas.x + LEGEND_WIDTH, canvas.y),
                   ImVec2(canvas.x + width, canvas.y + ROW_HEIGHT)) &&
            io.MouseDown[0])
            _bDraggingPlayhead = true;
        // A drag starts only for a non-negative current frame and while no scroll-bar or item drag
        // holds the mouse. The frame is the pixels right of the legend divided by ppf, plus first,
        // clamped to [frameMin, frameMax]: 100 pixels at 2 per frame with first 40 gives 90. It
        // ends on release.
        if (_bDraggingPlayhead)
        {
            if (currentFrame && frameCount != 0)
            {
                int f = int((mouse.x - (canvas.x + LEGEND_WIDTH)) / ppf) + first;
                if (f < frameMin) f = frameMin;
                if (f >= frameMax) f = frameMax;
                *currentFrame = f;
            }
            if (!io.MouseDown[0]) _bDraggingPlayhead = false;
        }

        // 9. Header and the add button with its popup.
        draw->AddRectFilled(canvas, ImVec2(canvas.x + width, canvas.y + ROW_HEIGHT), 0xFF3D3837, 0);
        // The popup opens when the button is released over it, not when it is pressed.
        if (DrawPlusMinusButton(draw, ImVec2(canvas.x + LEGEND_WIDTH - 20.f, canvas.y + 2.f), true) &&
            released)
            ImGui::OpenPopup("addEntry");
        bool popupOpen = false;
        if (ImGui::BeginPopup("addEntry"))
        {
            popupOpen = true;
            std::vector<const char*> names;
            // Names are sorted with strcmp, in byte order whatever the type order. The chosen type
            // is found again from its name through TypeIndexOf.
            for (int t = 0; t < seq->TypeCount(); ++t)
                names.push_back(seq->TypeName(t));
            std::sort(names.begin(), names.end(),
                      [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
            for (const char* name : names)
            {
                if (ImGui::Selectable(name))
                {
                    // A negative result leaves the selection as it was; otherwise the new item
                    // becomes the only selected one. The popup closes either way.
                    const int index = seq->AddItem(seq->TypeIndexOf(name));
                    if (index >= 0)
                    {
                        sel.clear();
                        sel.push_back(index);
                    }
                    ImGui::CloseCurrentPopup();
                }
            }
            ImGui::EndPopup();
        }

        // 10. Ruler.
        int L, T;
        RulerSteps(ppf, &L, &T);
        // Half the label spacing, where the medium ticks fall.
        const int H = L / 2;
        // Positions in 64 bits: a frame far outside the view (a timeline that ends at frame 2^31 - 1)
        // is tested against the view before anything becomes an int.
        auto frameX = [&](int f)
        {
            // Screen x of frame f's left edge, each product truncated in 64 bits. At 2 pixels per
            // frame with first 100, frame 130 lies 60 pixels right of the legend.
            return int64_t(canvas.x) + int64_t(float(f) * ppf) + int64_t(LEGEND_WIDTH) -
                   int64_t(float(first) * ppf);
        };
        auto inView = [&](int64_t x) { return canvas.x + LEGEND_WIDTH <= x && x <= canvas.x + width; };
        // Only the ticks of the visible frames are walked, in 64 bits: the loop costs the width of the
        // view whatever the timeline's length, and never steps past INT_MAX.
        const int64_t tickFirst = std::max<int64_t>(frameMin, int64_t(first) - T);
        const int64_t tickLast = std::min<int64_t>(frameMax, int64_t(first) + visible + 2 * int64_t(T));
        auto eachTick = [&](auto&& fn)
        {
            // Ticks start on the last multiple of T, counted from frameMin, at or before
            // tickFirst. With frameMin 0, first 37 and T 16, tickFirst is 21 and ticks run 16, 32,
            // 48 and on up to tickLast.
            const int64_t start = frameMin + (tickFirst - frameMin) / T * T;
            for (int64_t f = start; f <= tickLast; f += T)
                fn(int(f));
        };
        auto rulerTick = [&](int f)
        {
            const int64_t x64 = frameX(f);
            if (!inView(x64)) return;
            const int x = int(x64);
            // Multiples of L, counted from frame 0 and not from frameMin, and both ends get a
            // full-height line and a label. Multiples of H get a line from 10 pixels down, and
            // other ticks a short one from 14.
            const bool major = f % L == 0 || f == frameMin || f == frameMax;
            const float top = major ? 4.f : (f % H == 0 ? 10.f : 14.f);
            draw->AddLine(ImVec2(float(x), canvas.y + top), ImVec2(float(x), canvas.y + ROW_HEIGHT - 1.f),
                          0xFF606060, 1.f);
            if (major)
            {
                char text[32];
                // Seconds are shown as the frame divided by 60, with one decimal.
                if (seq->_bShowSeconds)
                    snprintf(text, sizeof(text), "%.1f", f / 60.f);
                else
                    snprintf(text, sizeof(text), "%d", f);
                draw->AddText(ImVec2(x + 3.f, canvas.y), 0xFFBBBBBB, text);
            }
        };
        eachTick(rulerTick);
        // The ends are drawn again because they seldom fall on the T grid; an end that does is
        // drawn twice.
        rulerTick(frameMin);
        rulerTick(frameMax);

        // 11. Play-head mark in the header.
        const bool headShown = currentFrame && *currentFrame >= first && *currentFrame <= frameMax;
        // Shown only from first up to frameMax. The mark sits at the centre of the frame's cell,
        // shifted 4 pixels left like the bars.
        const float headX =
            headShown ? contentMin.x + LEGEND_WIDTH + (*currentFrame - first) * ppf + ppf / 2.f - 4.f : 0.f;
        if (headShown)
            draw->AddLine(ImVec2(headX, canvas.y), ImVec2(headX, canvas.y + ROW_HEIGHT + 3.f), 0xA02A2AFF,
                          4.f);

        // 12. Row labels and backgrounds, laid out again after an item the menu added.
        heightBefore = CustomHeightsBefore(seq, count);
        draw->PushClipRect(childMin, childMax, true);
        // The row the mouse is over, used after the child to clear the selection on a press. It is
        // set only while focused, right of the legend and inside the child's visible part, so
        // presses in the legend never clear.
        int hoveredRow = -1;
        for (int i = 0; i < count; ++i)
        {
            const float y = contentMin.y + ROW_HEIGHT * i + heightBefore[size_t(i)];
            const int h = seq->ExtraHeight(i);
            draw->AddText(ImVec2(contentMin.x + 3.f, y + 2.f), 0xFFFFFFFF, seq->ItemLabel(i));
            ImU32 col = (i & 1) ? 0xFF3A3636 : 0xFF413D3D;
            float x0 = contentMin.x + LEGEND_WIDTH;
            // Hover needs no open popup and no item drag, and covers the row's full height with
            // its extra part. A hovered row is tinted and its background extends over the legend.
            if (!popupOpen && mouse.y >= y && mouse.y < y + ROW_HEIGHT + h && _nDragItem < 0 &&
                contentMin.x < mouse.x && mouse.x < contentMin.x + width)
            {
                col += 0x80201008;
                x0 = contentMin.x;
                if (focused && mouse.x >= contentMin.x + LEGEND_WIDTH && mouse.y >= childMin.y &&
                    mouse.y < childMax.y)
                    hoveredRow = i;
            }
            draw->AddRectFilled(ImVec2(x0, y + 1.f), ImVec2(canvas.x + width, y + ROW_HEIGHT + h), col, 0);
        }
        draw->PopClipRect();

        // 13. Items, right of the legend.
        const ImVec2 itemsClipMin(contentMin.x + LEGEND_WIDTH, childMin.y);
        draw->PushClipRect(itemsClipMin, childMax, true);
        auto frameLine = [&](int f)
        {
            const int64_t x64 = frameX(f);
            if (!inView(x64)) return;
            const float x = float(x64);
            draw->AddLine(ImVec2(x, contentMin.y), ImVec2(x, contentMax.y), 0x30606060, 1.f);
        };
        eachTick(frameLine);
        frameLine(frameMin);
        frameLine(frameMax);
        // The highlight covers only the row's base height, even for rows with extra height.
        // Entries outside [0, count) are skipped.
        for (int s : sel)
        {
            if (s < 0 || s >= count) continue;
            const float y = contentMin.y + ROW_HEIGHT * s + heightBefore[size_t(s)];
            draw->AddRectFilled(ImVec2(contentMin.x, y), ImVec2(contentMin.x + width, y + ROW_HEIGHT),
                                0x40FFFFFF, 1.f);
        }
        const bool mouseInChild = Inside(mouse, childMin, childMax);
        bool itemHoveredAny = false;
        for (int i = 0; i < count; ++i)
        {
            const int* start = nullptr;
            const int* end = nullptr;
            unsigned int colour = 0;
            // ItemBar must set both start and end, since they are read below without a check.
            seq->ItemBar(i, &start, &end, nullptr, &colour);
            const int h = seq->ExtraHeight(i);
            const float y = contentMin.y + ROW_HEIGHT * i + heightBefore[size_t(i)];
            // ox is the x of frame 0 with the same 4-pixel shift as the play head. p2 lies one
            // frame past end, so the end frame is included: start 10 and end 12 at 4 pixels per
            // frame make a bar 12 pixels wide and 16 tall.
            const float ox = contentMin.x + LEGEND_WIDTH - first * ppf - 4.f;
            const float oy = y + 1.f;
            const ImVec2 p1(ox + *start * ppf, oy + 2.f);
            const ImVec2 p2(ox + *end * ppf + ppf, oy + 18.f);
            const ImVec2 p3(p2.x, p2.y + h);
            // Only drawing depends on this overlap: hover and presses are still tested for bars
            // scrolled out of view.
            if (p1.x <= contentMin.x + width && p2.x >= contentMin.x + LEGEND_WIDTH)
            {
                draw->AddRectFilled(p1, p3, (colour & 0xFFFFFF) | 0x40000000, 2.f);
                draw->AddRectFilled(p1, p2, colour | 0xFF000000, 2.f);
            }
            if (focused && Inside(mouse, p1, p2) && ImGui::IsMouseDoubleClicked(0)) seq->ItemDoubleClicked(i);

            // End handles are half a frame wide, but at least 5 pixels.
            const float w = std::max(ppf / 2.f, 5.f);
            const ImRect parts[3] = {ImRect(p1, ImVec2(p1.x + w, p2.y)), ImRect(ImVec2(p2.x - w, p1.y), p2),
                                     ImRect(p1, p2)};
            const bool selected = Contains(sel, i);
            const ImU32 bodyHover = selected ? (colour | 0xFF000000) + 0x202020 : (colour | 0xFF000000);
            const ImU32 hoverColours[3] = {0xFFFFFFFF, 0xFFFFFFFF, bodyHover};
            bool itemHovered = false;
            if (focused && mouseInChild)
            {
                // The body is tested first and the handles last, so handle highlights paint over
                // the body. Nothing is painted while the button is held.
                for (int part : {2, 1, 0})
                {
                    if (!Inside(mouse, parts[part].Min, parts[part].Max)) continue;
                    itemHovered = true;
                    if (!io.MouseDown[0])
                        draw->AddRectFilled(parts[part].Min, parts[part].Max, hoverColours[part], 2.f);
                }
            }
            itemHoveredAny |= itemHovered;
            if (itemHovered && pressed && !_bDraggingPlayhead && !_bDraggingScrollBar)
            {
                // The first part that holds the mouse wins, in the order left end, right end,
                // body, so on a narrow bar whose handles overlap the left end is dragged.
                for (int part = 0; part < 3; ++part)
                {
                    if (!Inside(mouse, parts[part].Min, parts[part].Max)) continue;
                    _nDragItem = i;
                    _nDragStartX = int(mouse.x);
                    _nDragPart = part + 1;
                    break;
                }
                // Shift on an unselected item moves every index between the front (the latest
                // choice) and the clicked one to the front, in ascending order. The higher end
                // ends up as the new front, and earlier entries stay.
                if (io.KeyShift && !selected && !sel.empty())
                {
                    const int a = std::min(sel.front(), i), b = std::max(sel.front(), i);
                    for (int k = a; k <= b; ++k)
                    {
                        sel.erase(std::remove(sel.begin(), sel.end(), k), sel.end());
                        sel.insert(sel.begin(), k);
                    }
                }
                else if (io.KeyCtrl || !selected)
                {
                    // Ctrl toggles the item, and deselecting it cancels the drag just begun. A
                    // plain press on an unselected item makes it the only one; a plain press on a
                    // selected item leaves the selection, so the whole group drags.
                    if (!SelectEntry(&sel, i, !io.KeyCtrl, io.KeyCtrl)) _nDragItem = -1;
                }
            }
            draw->AddText(ImVec2(p1.x + 5.f, p1.y), 0xFFFFFFFF, seq->ItemLabel(i));
            if (Contains(sel, i)) draw->AddRect(p1, p2, 0xFFFFFFFF, 2.f, 0, 1.f);

            if (h > 0)
            {
                const ImVec2 r(canvas.x, oy);
                // The custom box runs from half a frame after frameMin to 1.5 frames past
                // frameMax, below the bar's row and h pixels tall.
                const ImRect custom(
                    ImVec2(r.x + LEGEND_WIDTH - (first - frameMin - 0.5f) * ppf, r.y + ROW_HEIGHT),
                    ImVec2(r.x + LEGEND_WIDTH + (frameMax - first + 1.5f) * ppf, r.y + ROW_HEIGHT + h));
                const ImRect legend(ImVec2(r.x, r.y + ROW_HEIGHT),
                                    ImVec2(r.x + LEGEND_WIDTH, r.y + ROW_HEIGHT + h));
                const ImRect clip(ImVec2(r.x + LEGEND_WIDTH, r.y + ROW_HEIGHT),
                                  ImVec2(r.x + width, r.y + ROW_HEIGHT + h));
                const ImRect legendClip(ImVec2(r.x, r.y + ROW_HEIGHT),
                                        ImVec2(r.x + LEGEND_WIDTH, r.y + ROW_HEIGHT + h));
                // The items clip is popped so DrawExpandedRow can also draw in the legend with its
                // own boxes, then pushed again for the rows that follow.
                draw->PopClipRect();
                seq->DrawExpandedRow(i, draw, ImRect(p1, p2), custom, legend, clip, legendClip);
                draw->PushClipRect(itemsClipMin, childMax, true);
            }
            else
            {
                const ImVec2 r(canvas.x, y);
                const ImRect custom(
                    ImVec2(r.x + LEGEND_WIDTH - (first - frameMin - 0.5f) * ppf, r.y),
                    ImVec2(r.x + LEGEND_WIDTH + (frameMax - first + 1.5f) * ppf, r.y + ROW_HEIGHT));
                const ImRect clip(ImVec2(r.x + LEGEND_WIDTH, r.y), ImVec2(r.x + width, r.y + ROW_HEIGHT));
                seq->DrawPlainRow(i, draw, ImRect(p1, p2), custom, clip);
            }
        }

        // 14. Dragging an item or one of its ends.
        if (_nDragItem >= 0)
        {
            ImGui::CaptureMouseFromApp(true);
            const int mx = int(mouse.x);
            if (mx != _nDragStartX)
            {
                // Mouse travel is truncated to whole frames toward zero: 7 pixels at 2 per frame
                // gives 3. After any move the start is reset to the mouse.
                const int d = int((mx - _nDragStartX) / ppf);
                if (d != 0)
                {
                    if (_nDragPart == 1)
                        seq->MoveItemStart(_nDragItem, d);
                    else if (_nDragPart == 2)
                        seq->MoveItemEnd(_nDragItem, d);
                    else
                    {
                        // The edge item of the selection moves first: the first selected when
                        // moving left, the last when moving right. The value MoveItem returns for
                        // it is the offset every other selected item is moved by.
                        const int anchor = d < 0 ? seq->GetFirstSelected(sel) : seq->GetLastSelected(sel);
                        const int e = seq->MoveItem(anchor, d);
                        for (int s : sel)
                            if (s != anchor) seq->MoveItem(s, e);
                    }
                }
                _nDragStartX = mx;
            }
            if (!io.MouseDown[0]) _nDragItem = -1;
        }

        // 15. The play head over the rows.
        if (headShown)
        {
            // Over the rows the head is 8 pixels wide and runs to the content's bottom, with its
            // frame number beside it in the header.
            draw->AddLine(ImVec2(headX, canvas.y), ImVec2(headX, contentMax.y), 0xA02A2AFF, 8.f);
            char text[32];
            snprintf(text, sizeof(text), "%d", *currentFrame);
            draw->AddText(ImVec2(headX + 10.f, canvas.y + 2.f), 0xFF2A2AFF, text);
        }
        draw->PopClipRect();
        ImGui::EndChild();
        ImGui::PopStyleColor(2);

        // 16. A press on an empty part of a row clears the selection.
        if (pressed && hoveredRow >= 0 && !itemHoveredAny) sel.clear();

        // 17. Scroll bar.
        ImGui::Dummy(ImVec2(width, SCROLLBAR_HEIGHT));
        const ImVec2 b0 = ImGui::GetItemRectMin();
        const ImVec2 b1 = ImGui::GetItemRectMax();
        // The thumb's place is first's share of the timeline along the track: first 300 of 1,200
        // frames on a 600-pixel track gives 150 pixels.
        const float offset =
            frameCount != 0 ? float(first - frameMin) / float(frameCount) * (width - LEGEND_WIDTH) : 0.f;
        const ImVec2 A(b0.x + LEGEND_WIDTH, b0.y - 2.f), B(b0.x + width, b1.y - 1.f);
        draw->AddRectFilled(A, B, 0xFF222222, 0);
        draw->AddRectFilled(A, B, 0xFF101010, 8.f);
        const ImVec2 C(b0.x + LEGEND_WIDTH + offset, b0.y);
        const ImVec2 D(C.x + thumbWidth, b1.y - 2.f);
        const bool overTrack = focused && Inside(mouse, A, B);
        draw->AddRectFilled(C, D, (overTrack || _bDraggingScrollBar) ? 0xFF606060 : 0xFF505050, 6.f);
        const ImRect handleLeft(C, ImVec2(C.x + SCROLL_HANDLE_WIDTH, D.y));
        const ImRect handleRight(ImVec2(D.x - SCROLL_HANDLE_WIDTH, C.y), D);
        const bool overLeft = focused && Inside(mouse, handleLeft.Min, handleLeft.Max);
        const bool overRight = focused && Inside(mouse, handleRight.Min, handleRight.Max);
        draw->AddRectFilled(handleLeft.Min, handleLeft.Max,
                            (overLeft || _bResizingBarLeft) ? 0xFFAAAAAA : 0xFF666666, 6.f);
        draw->AddRectFilled(handleRight.Min, handleRight.Max,
                            (overRight || _bResizingBarRight) ? 0xFFAAAAAA : 0xFF666666, 6.f);
        const float trackWidth = width - LEGEND_WIDTH;
        if (_bResizingBarRight)
        {
            if (!io.MouseDown[0])
                _bResizingBarRight = false;
            else if (thumbWidth > 0.f)
            {
                // The ratio is the new thumb width over the old, never below MIN_THUMB_WIDTH.
                // Dividing ppf by it fits more frames: a 150-pixel thumb pulled 30 pixels right
                // gives 1.2, so 2 pixels per frame become about 1.67. If the view would then run
                // past frameMax, ppf is set so that first to frameMax fill the track exactly.
                const float ratio = std::max(thumbWidth + io.MouseDelta.x, MIN_THUMB_WIDTH) / thumbWidth;
                _fPixelsPerFrame = _fPixelsPerFrameTarget = _fPixelsPerFrame / ratio;
                if (first + int(trackWidth / _fPixelsPerFrame) > frameMax && frameMax > first)
                    _fPixelsPerFrame = _fPixelsPerFrameTarget = trackWidth / float(frameMax - first);
            }
        }
        else if (_bResizingBarLeft)
        {
            if (!io.MouseDown[0])
                _bResizingBarLeft = false;
            else if (std::fabs(io.MouseDelta.x) > FLT_EPSILON && thumbWidth > 0.f)
            {
                // Moving the left handle left widens the thumb. first shifts by int(visible /
                // ratio) - visible, limited like the scroll bar: 300 visible at ratio 1.2 moves it
                // 50 frames earlier. If the limited first does not change, the zoom is put back,
                // so this handle zooms only while the view's start can move.
                const float ratio = std::max(thumbWidth - io.MouseDelta.x, MIN_THUMB_WIDTH) / thumbWidth;
                const float oldTarget = _fPixelsPerFrameTarget;
                _fPixelsPerFrame = _fPixelsPerFrameTarget = _fPixelsPerFrame / ratio;
                const int f = LimitFirst(first + int(visible / ratio) - visible, frameMin, frameMax, visible);
                if (f == first)
                    _fPixelsPerFrame = _fPixelsPerFrameTarget = oldTarget;
                else
                    first = f;
            }
        }
        else if (_bDraggingScrollBar)
        {
            // At the press _nPanStartFrame held -first, so first becomes the starting frame plus
            // the mouse travel divided by thumbWidth / visible. While the thumb is narrower than
            // the track, that divisor is the track's pixels per frame: 600 pixels over 1,200
            // frames is 0.5, so 30 pixels move 60 frames.
            if (!io.MouseDown[0])
                _bDraggingScrollBar = false;
            else if (thumbWidth > 0.f)
                first = LimitFirst(int((mouse.x - _vPanStart.x) / (thumbWidth / visible)) - _nPanStartFrame,
                                   frameMin, frameMax, visible);
        }
        else if (focused && pressed)
        {
            // The handles lie on the thumb: a press on a handle resizes, elsewhere on the
            // thumb it drags.
            if (Inside(mouse, handleRight.Min, handleRight.Max))
                _bResizingBarRight = true;
            else if (Inside(mouse, handleLeft.Min, handleLeft.Max))
                _bResizingBarLeft = true;
            else if (Inside(mouse, C, D) && firstFrame && !_bDraggingPlayhead && _nDragItem < 0)
            {
                // Reached only when neither handle took the press, and the right handle is tested
                // before the left. A thumb drag needs a firstFrame to write and no play-head or
                // item drag.
                _bDraggingScrollBar = true;
                _vPanStart = mouse;
                _nPanStartFrame = -first;
            }
        }
    }

    // 18. Zoom with Ctrl and the wheel; the frame under the mouse stays in place.
    ImGui::EndGroup();
    if (Inside(mouse, canvas, ImVec2(canvas.x + canvasSize.x, canvas.y + canvasSize.y)) &&
        io.MouseWheel != 0.f && io.KeyCtrl)
    {
        // over is the mouse's frame offset from first: its fraction of the track times the visible
        // frames. This runs outside the expanded branch, so it zooms a collapsed timeline too.
        const int over = int((mouse.x - LEGEND_WIDTH - canvas.x) / (width - LEGEND_WIDTH) * visible);
        float v2 = float(visible);
        if (io.MouseWheel < -FLT_EPSILON)
        {
            _fPixelsPerFrameTarget /= ZOOM_STEP;
            v2 = visible * ZOOM_STEP;
        }
        else if (io.MouseWheel > FLT_EPSILON)
        {
            _fPixelsPerFrameTarget *= ZOOM_STEP;
            v2 = visible / ZOOM_STEP;
        }
        // Keeps the frame under the mouse in place. With 300 visible, over 150 and v2 150, first
        // moves 75 frames later. The result is clamped to [frameMin, frameMax] only.
        first = first + over - int(float(over) / float(visible) * v2);
        if (first < frameMin)
            first = frameMin;
        else if (first > frameMax)
            first = frameMax;
    }

    // 19. The expand / collapse button.
    if (expanded)
    {
        // Sits in the canvas's top-left corner and shows plus while collapsed. It toggles when the
        // button is released over it.
        if (DrawPlusMinusButton(draw, ImVec2(canvas.x + 2.f, canvas.y + 2.f), !*expanded) && released)
            *expanded = !*expanded;
    }

    // 20.
    seq->_nVisibleFrames = visible;
    // The stored count is this call's, taken before any zoom made during it.
    return false;
}
} // namespace ImSequencer
