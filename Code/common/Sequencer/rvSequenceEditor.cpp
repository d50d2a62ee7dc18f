// The timeline editor window: transport, file, key and placement commands above the timeline
// widget, the "Properties" window of the selected effect, the keyboard shortcuts, and the
// drawing of the widget's rows (driver curves of the expanded row, key marks and fades).
#include "Sequencer/rvSequence.h"

#include "Factory/rvEditorHook.h"
#include "Sequencer/ImSequencer.h"
#include "Sequencer/rvCurveEdit.h"

#include "Factory/AttribDesc.h"
#include "Factory/Drivers/KeyFrameDriver.h"
#include "Factory/Factory.h"
#include "Factory/fxBase.h"
#include "Factory/fxDescriptor.h"
#include "rvAssert.h"

#include "FileBrowser/rvFileBrowser.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace
{
const char* const CLONE_BUFFER = "Data/fx/_fxCloned.fx";

// Maps the ImGui key to the backend's index first; a negative index means the key is not mapped
// and counts as not pressed. With repeat set, a held key fires again at ImGui's repeat rate.
bool KeyPressed(ImGuiKey key, bool repeat)
{
    const int index = ImGui::GetKeyIndex(key);
    return index >= 0 && ImGui::IsKeyPressed(index, repeat);
}

// Letter keys are reported under their upper-case character code.
bool LetterPressed(char c, bool repeat)
{
    return ImGui::IsKeyPressed(int(c), repeat);
}

// Applies to the item drawn just before, so it must be called right after that button.
void Tooltip(const char* text)
{
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Window

void rvSequence::EditorDrawWindow(float dt)
{
    ImGuiIO& io = ImGui::GetIO();
    // The play head in whole frames at 60 per second, rounded: 1.01 s gives 60.6, so frame 61.
    // startFrame lets step 7 tell whether any control moved it.
    int frame = int(std::round(_fTime * 60.f));
    int startFrame = frame;

    // 1. Title, with the blinking banner for three seconds after a save.
    std::string title = "Sequence : " + _sFile;
    bool blackTitle = false;
    if (_fSavedTimer > 0.f)
    {
        title += " ---> Saved <---";
        _fSavedTimer -= dt;
        // Blinks black for the second half of each half-second: a timer of 2.8 gives 0.3, so
        // black, and 2.6 gives 0.1, so normal. A pending save banner hides a failure banner.
        blackTitle = std::fmod(_fSavedTimer, 0.5f) > 0.25f;
    }
    else if (_fSaveFailedTimer > 0.f)
    {
        title += " ---> Save failed, file unchanged <---";
        _fSaveFailedTimer -= dt;
        blackTitle = std::fmod(_fSaveFailedTimer, 0.5f) > 0.25f;
    }
    // The part after ### is the window's ID, so the changing visible title keeps the same window,
    // position and size.
    title += "###Sequencer";
    // Pushed before Begin and popped right after, so only the title bar text turns black.
    if (blackTitle) ImGui::PushStyleColor(ImGuiCol_Text, 0xFF000000);
    ImGui::Begin(title.c_str());
    if (blackTitle) ImGui::PopStyleColor();
    // Keys are shortcuts only while no text field takes them: the file browsers are popups of
    // this window, so their name box counts as focused too.
    const bool typing = io.WantTextInput;
    const bool focused = (_bFocused || ImGui::IsWindowFocused()) && !typing;

    // 2. Controls.
    ImGui::PushItemWidth(130.f);
    float shownTime = _fTime;
    // Shows a copy in a read-only field, so nothing typed here reaches _fTime.
    ImGui::InputFloat("Time", &shownTime, 0.f, 0.f, "%.3f", ImGuiInputTextFlags_ReadOnly);

    ImGui::SameLine();
    if (ImGui::Button("|<") || (focused && KeyPressed(ImGuiKey_Home, true)))
    {
        // Ctrl scrolls the view to frame 0 and leaves the play head; without Ctrl only the play
        // head goes to 0.
        if (io.KeyCtrl)
            _nFirstFrame = 0;
        else
            frame = 0;
    }
    Tooltip("[Home] Goto start\n[Ctrl+Home] View Start");

    ImGui::SameLine();
    // Ctrl+Left does not step, so Ctrl+arrow is kept for scrolling the view; the step stops at
    // frame 0.
    if (ImGui::Button("<") || (focused && !io.KeyCtrl && KeyPressed(ImGuiKey_LeftArrow, true)))
        frame = std::max(frame - 1, 0);
    Tooltip("[Left] Prev Frame");

    ImGui::SameLine();
    if (ImGui::Button(_bPlaying ? "Pause###Play" : "Play###Play") ||
        (focused && KeyPressed(ImGuiKey_Space, false)))
    {
        _bPlaying = !_bPlaying;
        // Pressing Play at or after the last frame (_nFrameMax / 60 seconds) restarts from 0.
        if (_bPlaying && _fTime >= _nFrameMax / 60.f) _fTime = 0.f;
    }
    Tooltip("[Space] Play / Pause");

    ImGui::SameLine();
    if (ImGui::Button(">") || (focused && !io.KeyCtrl && KeyPressed(ImGuiKey_RightArrow, true)))
        frame = std::min(frame + 1, _nFrameMax);
    Tooltip("[Right] Next Frame\n[Ctrl+Rigth] Scroll View ->");
    // Ctrl+Right scrolls the view by a tenth of what it shows, up to its end.
    if (focused && io.KeyCtrl && KeyPressed(ImGuiKey_RightArrow, true))
    {
        // The last first-frame that still fits the view: with max 600, 200 visible and min 0 it is
        // 400, and one press scrolls 20 frames. The step is at least 1 frame, and the second clamp
        // keeps the view from starting before _nFrameMin.
        const int last = std::max(_nFrameMax - _nVisibleFrames, _nFrameMin);
        _nFirstFrame = std::min(_nFirstFrame + std::max(_nVisibleFrames / 10, 1), last);
        _nFirstFrame = std::max(_nFirstFrame, _nFrameMin);
    }

    ImGui::SameLine();
    if (ImGui::Button(">|") || (focused && KeyPressed(ImGuiKey_End, true)))
    {
        if (io.KeyCtrl)
            _nFirstFrame = _nFrameMax - _nVisibleFrames;
        else
            frame = _nFrameMax;
    }
    Tooltip("[End] Goto End\n[Ctrl+End] View to end");

    ImGui::SameLine();
    ImGui::Checkbox("Loop", &_bLoop);

    ImGui::SameLine();
    if (ImGui::Button("K<"))
    {
        JumpToKey(false);
        // JumpToKey already set _fTime and _bSeek, so startFrame moves too and step 7 sees no
        // second jump.
        frame = startFrame = int(std::round(_fTime * 60.f));
    }
    Tooltip("Go to previous key in selected fx\n");

    ImGui::SameLine();
    // Only recorded here; the keys are made in step 5, after the Properties window has applied
    // this frame's edits.
    const bool addKeys = ImGui::Button("AddKeys") || (focused && LetterPressed('K', false));
    Tooltip("Create Key at this time\nand for current values\n[K]");

    ImGui::SameLine();
    if (ImGui::Button(">K"))
    {
        JumpToKey(true);
        frame = startFrame = int(std::round(_fTime * 60.f));
    }
    Tooltip("Go to next key in selected fx\n");

    ImGui::SameLine();
    if (ImGui::Button(_bLocalKeys ? "LocalKeys###KeyMode" : "GlobalKeys###KeyMode"))
        _bLocalKeys = !_bLocalKeys;

    ImGui::SameLine();
    if (ImGui::Button("Clear")) ImGui::OpenPopup("Clear?");

    ImGui::SameLine();
    if (ImGui::Button("Load"))
    {
        // Any browser of the same kind still open is replaced, so there is one per kind.
        delete _pLoadBrowser;
        _pLoadBrowser = new rvFileBrowser("Load Sequence", ".seq", _sFile);
    }

    ImGui::SameLine();
    if (ImGui::Button("Save") || (focused && io.KeyCtrl && LetterPressed('S', false)))
    {
        (SaveSequence(_sFile) ? _fSavedTimer : _fSaveFailedTimer) = 3.f;
    }
    Tooltip("[Ctrl+S] Save current sequence");

    ImGui::SameLine();
    if (ImGui::Button("SaveAs"))
    {
        delete _pSaveAsBrowser;
        _pSaveAsBrowser = new rvFileBrowser("Save Sequence", ".seq", _sFile);
    }

    ImGui::SameLine();
    if (ImGui::Button("CloneFxs")) CloneSelection();

    ImGui::SameLine();
    if (ImGui::Button("ImportFx"))
    {
        delete _pImportBrowser;
        _pImportBrowser = new rvFileBrowser("ImportFx", ".fx", "Data/fx");
    }
    ImGui::SameLine();
    // Needs exactly one valid selected row. That effect is remembered, so it is the one exported
    // even if the selection changes while the browser is open.
    if (ImGui::Button("ExportFx") && _anSelected.size() == 1 && ValidIndex(_anSelected[0]))
    {
        delete _pExportBrowser;
        _pExportBrowser = new rvFileBrowser("ExportFx", ".fx", "Data/fx");
        _pExportEffect = _apEffects[_anSelected[0]];
    }

    ImGui::SameLine();
    // Holding Ctrl swaps the Snap buttons for the Move buttons in the same place.
    if (io.KeyCtrl)
    {
        if (ImGui::Button("<-Move")) PlaceSelection(Placement_MoveLeft);
        Tooltip("Move Left");
        ImGui::SameLine();
        if (ImGui::Button("Move->")) PlaceSelection(Placement_MoveRight);
        Tooltip("Move Right");
    }
    else
    {
        if (ImGui::Button("<-Snap")) PlaceSelection(Placement_SnapLeft);
        Tooltip("Snap Left");
        ImGui::SameLine();
        if (ImGui::Button("Snap->")) PlaceSelection(Placement_SnapRight);
        Tooltip("Snap Right");
    }
    ImGui::PopItemWidth();

    // The "Clear?" confirmation.
    if (ImGui::BeginPopupModal("Clear?", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    {
        ImGui::Text("Are you sure ?\nThis operation cannot be undone!\n\n");
        ImGui::Separator();
        if (ImGui::Button("OK", ImVec2(120.f, 0.f)))
        {
            // These pointers refer to effects that Clear destroys, so they are dropped first.
            _pExportEffect = nullptr;
            CurveEdit()._pEffect = nullptr;
            Clear();
            ImGui::CloseCurrentPopup();
        }
        ImGui::SetItemDefaultFocus();
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(120.f, 0.f))) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }

    // The file browsers; each reports once that it closed, with an empty path when cancelled.
    std::string path;
    if (_pLoadBrowser && _pLoadBrowser->Draw(path))
    {
        delete _pLoadBrowser;
        _pLoadBrowser = nullptr;
        // Saved before the load and restored after it, so only a successful load, which replaces
        // the effects, drops the pending export.
        fxBase* exportEffect = _pExportEffect;
        if (!path.empty() && LoadSequence(path, true))
        {
            // The previous effects are gone.
            exportEffect = nullptr;
            CurveEdit()._pEffect = nullptr;
        }
        _pExportEffect = exportEffect;
    }
    path.clear();
    if (_pSaveAsBrowser && _pSaveAsBrowser->Draw(path))
    {
        delete _pSaveAsBrowser;
        _pSaveAsBrowser = nullptr;
        // _sFile changes only after a successful write; a cancelled browser (empty path) starts no
        // banner.
        if (!path.empty() && SaveSequence(path))
        {
            _fSavedTimer = 3.f;
            _sFile = path;
        }
        else if (!path.empty())
            _fSaveFailedTimer = 3.f;
    }
    path.clear();
    if (_pImportBrowser && _pImportBrowser->Draw(path))
    {
        delete _pImportBrowser;
        _pImportBrowser = nullptr;
        // A cancelled browser or a preset that fails to load (null) imports nothing.
        if (fxBase* fx = path.empty() ? nullptr : Factory::LoadPreset(path)) ImportEffect(fx);
    }
    path.clear();
    if (_pExportBrowser && _pExportBrowser->Draw(path))
    {
        delete _pExportBrowser;
        _pExportBrowser = nullptr;
        // The remembered effect is dropped whether it was exported or the browser was cancelled.
        if (_pExportEffect && !path.empty()) Factory::SavePreset(_pExportEffect, path);
        _pExportEffect = nullptr;
    }

    // 3. The timeline widget.
    ImSequencer::DrawTimeline(this, &frame, &_bTimelineExpanded, &_anSelected, &_nFirstFrame);
    ImGui::End();

    // 4. Properties of the one selected effect.
    if (_anSelected.size() == 1 && ValidIndex(_anSelected[0]))
    {
        fxBase* fx = _apEffects[_anSelected[0]];
        ImGui::Begin("Properties");
        fxBase::DrawButtons(fx, fx->_pDescriptor);
        ImGui::NewLine();
        // The start before editing, to see whether the Properties window moved the effect.
        const int oldStart = fx->_nStart;
        fxBase::DrawProperties(fx, fx->_pDescriptor);
        // In global key mode the keys shift against the start change, so they keep their absolute
        // time: start 120 to 180 offsets them by (120 - 180) / 60 = -1 s.
        if (fx->_nStart != oldStart && !_bLocalKeys) fx->OffsetKeys((oldStart - fx->_nStart) / 60.f);
        ImGui::End();
        fx->ApplyDriverTypeChanges();
    }

    // 5. Keys at the play head.
    if (addKeys) AddKeysToSelection();

    // 6. Keys.
    const bool keysFocused = (_bFocused || focused) && !typing;
    // Delete removes the selected rows. Up and Down move the selection one row; with Ctrl they
    // move the effects too.
    if (keysFocused)
    {
        if (KeyPressed(ImGuiKey_Delete, false)) DeleteSelection();
        if (KeyPressed(ImGuiKey_UpArrow, true)) MoveSelection(-1, io.KeyCtrl);
        if (KeyPressed(ImGuiKey_DownArrow, true)) MoveSelection(1, io.KeyCtrl);
    }

    // 7. A changed frame is a jump.
    if (frame != startFrame)
    {
        // Written only on a real change, so a play head advanced by playback is not snapped back
        // to a whole frame each draw.
        _fTime = frame / 60.f;
        _bSeek = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

void rvSequence::JumpToKey(bool next)
{
    // Starts at the timeline's far end (or start) in seconds, so only keys inside the range can
    // win. Example: at 2.0 s, effect A starting at frame 60 with its next key at 1.5 s gives 2.5
    // s. Effect B's key at 3.0 s loses, so time becomes 2.5.
    float best = (next ? _nFrameMax : _nFrameMin) / 60.f;
    bool moved = false;
    for (int s : _anSelected)
    {
        if (!ValidIndex(s)) continue;
        fxBase* fx = _apEffects[s];
        bool found = false;
        const float k = next ? fxBase::NextKeyTime(fx, &found) : fxBase::PrevKeyTime(fx, &found);
        if (!found) continue;
        // Key times are relative to the effect's start, so its start in seconds is added.
        const float t = k + fx->_nStart / 60.f;
        if (next ? (_fTime < t && best > t) : (_fTime > t && best < t))
        {
            best = t;
            moved = true;
        }
    }
    // If no key is found the time stays, but a seek is still requested.
    if (moved) _fTime = best;
    _bSeek = true;
}

void rvSequence::PlaceSelection(int ePlacement)
{
    if (_anSelected.empty()) return;
    const bool left = ePlacement == Placement_MoveLeft || ePlacement == Placement_SnapLeft;
    // Left placements work from the first selected row's start, right placements from the last
    // selected row's end.
    const int anchor = left ? GetFirstSelected(_anSelected) : GetLastSelected(_anSelected);
    if (!ValidIndex(anchor)) return;
    const fxBase* a = _apEffects[anchor];
    const int target = left ? PrevBoundary(a->_nStart) : NextBoundary(a->_nEnd);
    // The moves all use the anchor's distance before any item moved.
    const int delta = left ? target - a->_nStart : target - a->_nEnd;
    for (int s : _anSelected)
    {
        if (!ValidIndex(s)) continue;
        switch (ePlacement)
        {
        case Placement_MoveLeft:
        case Placement_MoveRight:
            MoveItem(s, delta);
            break;
        case Placement_SnapLeft:
            MoveItemStart(s, target - _apEffects[s]->_nStart);
            break;
        case Placement_SnapRight:
            MoveItemEnd(s, target - _apEffects[s]->_nEnd);
            break;
        default:
            break;
        }
    }
}

void rvSequence::CloneSelection()
{
    if (_anSelected.empty()) return;
    // Sorted so back() is the highest selected row, after which the clones go.
    std::sort(_anSelected.begin(), _anSelected.end());
    const int last = _anSelected.back();
    std::vector<int> clones;
    for (int s : _anSelected)
    {
        if (!ValidIndex(s)) continue;
        // A buffer that could not be written would hand back the previous clone.
        if (!Factory::SavePreset(_apEffects[s], CLONE_BUFFER)) continue;
        fxBase* fx = Factory::LoadPreset(CLONE_BUFFER);
        if (!fx) continue;
        // The clone is appended and then moved into place below.
        const int n = AddEffect(fx);
        // Right after the last selected row and the clones made before this one.
        const int place = last + int(clones.size());
        // The shift returned by MoveItemInList is added to n to give the clone's final row. That
        // row becomes part of the new selection.
        clones.push_back(n + MoveItemInList(n, place - n + 1, true));
    }
    // After cloning, only the clones are selected.
    _anSelected = clones;
}

void rvSequence::ImportEffect(fxBase* pEffect)
{
    // Read before the selection is replaced; the import goes just after the first selected entry,
    // or stays appended if nothing was selected.
    const int front = _anSelected.empty() ? -1 : _anSelected.front();
    const int n = AddEffect(pEffect);
    _anSelected.assign(1, n);
    MoveItemToTime(n);
    if (front >= 0) MoveItemInList(n, front - n + 1, true);
}

void rvSequence::AddKeysToSelection()
{
    for (int s : _anSelected)
    {
        if (!ValidIndex(s)) continue;
        // Only keyframe drivers take keys; empty driver slots and other driver types are skipped.
        for (NoneDriver* d : _apEffects[s]->_apAttribDrivers)
            if (d && d->_eType == NoneDriver::DRIVER_KEYFRAME)
                static_cast<KeyFrameDriver*>(d)->AddKeyAtCurrentTime();
        // Called once per effect, after all its keys are added.
        _apEffects[s]->Edited();
    }
}

void rvSequence::DeleteSelection()
{
    std::vector<int> sorted = _anSelected;
    std::sort(sorted.begin(), sorted.end());
    // Duplicates are removed, since deleting the same index twice would delete a different row the
    // second time.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Deleting from the highest index down keeps the lower indices still to delete valid.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
    {
        if (!ValidIndex(*it)) continue;
        fxBase* fx = _apEffects[*it];
        // Pointers held elsewhere to the deleted effect are cleared before it goes.
        if (fx == _pExportEffect) _pExportEffect = nullptr; // its export is dropped
        if (fx == CurveEdit()._pEffect) CurveEdit()._pEffect = nullptr;
        DeleteItem(*it);
    }
    _anSelected.clear();
}

void rvSequence::MoveSelection(int direction, bool moveEffects)
{
    if (_anSelected.empty() || direction == 0) return;
    // Normalised to one row. If any selected row would leave the list, nothing moves, so the
    // selection keeps its shape.
    direction = direction < 0 ? -1 : 1;
    const auto range = std::minmax_element(_anSelected.begin(), _anSelected.end());
    if (direction < 0 && *range.first <= 0) return;
    if (direction > 0 && *range.second >= ItemCount() - 1) return;
    if (moveEffects)
    {
        std::vector<int> order = _anSelected;
        std::sort(order.begin(), order.end());
        // Moving up handles the lowest row first and moving down the highest first, so each item
        // moves into a slot its selected neighbour has already left.
        if (direction > 0) std::reverse(order.begin(), order.end());
        for (int s : order)
            MoveItemInList(s, direction, false);
    }
    // Without moveEffects only the selected indices move, not the rows.
    for (int& s : _anSelected)
        s += direction;
}

void rvSequence::EditorCloseBrowsers()
{
    for (rvFileBrowser** slot : {&_pLoadBrowser, &_pSaveAsBrowser, &_pImportBrowser, &_pExportBrowser})
    {
        delete *slot;
        *slot = nullptr;
    }
    // Its export browser is gone, so the pending export is dropped too.
    _pExportEffect = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Rows



void rvSequence::EditorDrawExpandedRow(int index, ImDrawList* draw, const ImRect& bar, const ImRect& custom,
                                 const ImRect& legend, const ImRect& clip, const ImRect& legendClip)
{
    AssertIndex(index);
    fxBase* fx = _apEffects[index];
    // The curve editor follows the expanded row; its x range is the whole timeline in frames.
    CurveEdit()._pEffect = fx;
    DrawFades(fx, bar, draw);
    CurveEdit()._vRangeMin.x = float(_nFrameMin);
    CurveEdit()._vRangeMax.x = float(_nFrameMax);

    // Driver names; a press on one shows or hides its curve.
    draw->PushClipRect(legendClip.Min, legendClip.Max, true);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    for (int i = 0; i < int(CurveEdit().CurveCount()); ++i)
    {
        NoneDriver* d = fx->_apAttribDrivers[i];
        if (!d) continue;
        // Each name takes a 14-pixel line: name 2 starts 28 pixels down and takes clicks from
        // there to 42, from 30 pixels in to the legend's right edge.
        const ImVec2 pos(legend.Min.x + 30.f, legend.Min.y + 14.f * i);
        const char* name = d->_pAttribDesc ? d->_pAttribDesc->_sName.c_str() : d->_attribName.c_str();
        // Hidden curves show their name at half alpha.
        draw->AddText(pos, d->_bVisible ? 0xFFFFFFFF : 0x80FFFFFF, name);
        if (ImGui::IsMouseClicked(0) && pos.x <= mouse.x && mouse.x < legend.Max.x && pos.y <= mouse.y &&
            mouse.y < legend.Min.y + 14.f * (i + 1))
            d->_bVisible = !d->_bVisible;
    }
    draw->PopClipRect();

    ImGui::SetCursorScreenPos(custom.Min);
    ImVector<ImCurveEdit::CurvePointRef> selected;
    // 137 + index gives each row's curve widget its own ID.
    ImCurveEdit::DrawCurves(CurveEdit(), custom.GetSize(), 137 + index, &clip, &selected);
    _aSelectedPoints.assign(selected.begin(), selected.end());

    // F refits the value range, but only while this window has focus and no text field takes keys.
    if (_bFocused && !ImGui::GetIO().WantTextInput && LetterPressed('F', true))
        CurveEdit().ComputeValueRange();
}

void rvSequence::EditorDrawPlainRow(int index, ImDrawList* draw, const ImRect& bar, const ImRect& custom,
                              const ImRect& clip)
{
    AssertIndex(index);
    fxBase* fx = _apEffects[index];
    draw->PushClipRect(clip.Min, clip.Max, true);
    // The curve editor is pointed at this row only to read its key points. The previous effect is
    // restored afterwards, so the expanded row keeps it.
    fxBase* previous = CurveEdit()._pEffect;
    CurveEdit()._pEffect = fx;
    CurveEdit()._vRangeMin.x = float(_nFrameMin);
    CurveEdit()._vRangeMax.x = float(_nFrameMax);
    // Guards the division below when the timeline has no length.
    const float span = float(_nFrameMax - _nFrameMin);
    if (span > 0.f)
    {
        for (int c = 0; c < int(CurveEdit().CurveCount()); ++c)
        {
            const int points = int(CurveEdit().PointCount(c));
            for (int p = 0; p < points; ++p)
            {
                const float f = CurveEdit().PointAt(c, p).x;
                // Only keys inside the effect's bar are marked.
                if (f < fx->_nStart || f > fx->_nEnd) continue;
                // Frame to pixel over the whole timeline: with range 0..600 and 300 pixels, frame
                // 150 lands 75 pixels in.
                const float x = custom.Min.x + (f - _nFrameMin) / span * custom.GetWidth();
                draw->AddLine(ImVec2(x, custom.Min.y + 6.f), ImVec2(x, custom.Max.y - 4.f), 0xAA000000, 3.f);
            }
        }
    }
    CurveEdit()._pEffect = previous;
    DrawFades(fx, bar, draw);
    draw->PopClipRect();
}

void rvSequence::DrawFades(fxBase* fx, const ImRect& bar, ImDrawList* draw)
{
    const float w = bar.Max.x - bar.Min.x;
    // In 64 bits: a bar may run from the first int frame to the last.
    const int64_t frames = int64_t(fx->_nEnd) - fx->_nStart + 1;
    if (frames <= 0) return; // no bar to place the fades in
    // Maps a frame to its x in the bar: frame start goes to the bar's left edge, start + frames to
    // its right edge.
    auto x = [&](float f) { return bar.Min.x + (f - fx->_nStart) / float(frames) * w; };
    const float bottom = bar.Max.y - 1.f, top = bar.Min.y + 3.f;
    if (fx->_fFadeIn > 0.f)
    {
        const float a = std::round(fx->_nStart / 60.f * 60.f);
        // Example: start 120 with a fade-in of 0.5 s gives a = 120 and b = 150. The triangle rises
        // from the bottom at a to the top at b.
        const float b = std::round((fx->_nStart / 60.f + fx->_fFadeIn) * 60.f);
        draw->AddTriangleFilled(ImVec2(x(a), bottom), ImVec2(x(b), top), ImVec2(x(b), bottom), 0x80FFFFFF);
    }
    if (fx->_fFadeOut > 0.f)
    {
        const float a = std::round(fx->_nEnd / 60.f * 60.f);
        // The fade-out mirrors this, ending at the end frame and rising towards the top at b
        // before it.
        const float b = std::round((fx->_nEnd / 60.f - fx->_fFadeOut) * 60.f);
        draw->AddTriangleFilled(ImVec2(x(a), bottom), ImVec2(x(b), top), ImVec2(x(b), bottom), 0x80FFFFFF);
    }
}

void rvSequence::EditorItemDoubleClicked(int index)
{
    AssertIndex(index);
    fxBase* fx = _apEffects[index];
    // A second double-click on the expanded row closes it.
    if (fx->_bExpanded)
    {
        fx->_bExpanded = false;
        return;
    }
    // Only one row is expanded at a time; expanding a row refits the curve range to its values.
    for (fxBase* other : _apEffects)
        other->_bExpanded = false;
    fx->_bExpanded = true;
    CurveEdit()._pEffect = fx;
    CurveEdit().ComputeValueRange();
}

rvCurveEdit& rvSequence::CurveEdit()
{
    // Created on first use and deleted through the given deleter.
    if (!_CurveEdit) _CurveEdit = {new rvCurveEdit(), [](rvCurveEdit* p) { delete p; }};
    return *_CurveEdit;
}

// ---------------------------------------------------------------------------------------------
// The editor half, installed into the timeline's members when the program starts.

namespace
{
// Each Install object is built before main runs and binds one rvSequence member to its Editor
// function; the lambdas pass their arguments on unchanged.
const rvEditorHook<&rvSequence::DrawWindow>::Install s_DrawWindow([](rvSequence& s, float dt)
                                                                  { s.EditorDrawWindow(dt); });
const rvEditorHook<&rvSequence::CloseBrowsers>::Install s_CloseBrowsers([](rvSequence& s)
                                                                        { s.EditorCloseBrowsers(); });
const rvEditorHook<&rvSequence::ItemDoubleClicked>::Install s_ItemDoubleClicked(
    [](rvSequence& s, int index) { s.EditorItemDoubleClicked(index); });
const rvEditorHook<&rvSequence::DrawExpandedRow>::Install s_DrawExpandedRow(
    [](rvSequence& s, int index, ImDrawList* draw, const ImRect& bar, const ImRect& custom, const ImRect& legend,
       const ImRect& clip, const ImRect& legendClip)
    { s.EditorDrawExpandedRow(index, draw, bar, custom, legend, clip, legendClip); });
const rvEditorHook<&rvSequence::DrawPlainRow>::Install s_DrawPlainRow(
    [](rvSequence& s, int index, ImDrawList* draw, const ImRect& bar, const ImRect& custom, const ImRect& clip)
    { s.EditorDrawPlainRow(index, draw, bar, custom, clip); });
} // namespace
