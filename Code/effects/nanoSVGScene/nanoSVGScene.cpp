/*
 * Draws an SVG scene loaded into _SVG into the current vector display, with its parts turning on a
 * tick clock. Init loads the file, holds room for the turning parts in the simulations' bound and
 * records their starting turns. TurnParts replays ticks from those turns up to the local time, and
 * OnEffectStop puts them back. Render copies "Gears" onto the first parts, updates the transforms,
 * can fill the stencil with occluders, then draws the gear objects and the other objects as two
 * groups. On its first frame after any start it widens the view and sets the line thickness.
 */
#include "effects/nanoSVGScene/nanoSVGScene.h"

#include "Display/rvBufferDisplay.h"
#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvEditorHook.h"
#include "rvAssert.h"
#include "rvMessage.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

// Static, so one flag serves every instance: the view and thickness are written once after any
// instance starts, not once for each instance.
bool nanoSVGScene::_bProcessSettingsDone = false;

nanoSVGScene::nanoSVGScene(fxDescriptor* pDescriptor) : fxBase(pDescriptor) {}

nanoSVGScene::~nanoSVGScene() = default;

void nanoSVGScene::Init()
{
    _OccludingShader.Prepare(); // compiled in the loading pass, not by the first frame
    _SVG.Release();
    _SVG.Load(_sFile);
    // Lets ApplyGearSettings warn again about the file just loaded.
    _bGearOverflowReported = false;
    // Every Init sets the x and y scale to 0.06 and leaves z as it was.
    _Transform._vScale.x = 0.06f;
    _Transform._vScale.y = 0.06f;
    if (_bAutoTransform) _Transform._vPivot = glm::vec3(_SVG._vPivot.x, _SVG._vPivot.y, 0.f);
    // The parts' turns are held in the simulations' bound from Init to Kill: past it the parts
    // that fit turn, the others stand still, named once.
    _nTurning = size_t(_Ticks.Held().HoldElements(*this, "turning parts", uint64_t(_SVG._apParts.size()),
                                                  sizeof(PartTurn)));
    // Swapping with an empty vector frees the old capacity too. Only the first _nTurning parts are
    // recorded, and that may be fewer than the file's parts when the bound holds less.
    std::vector<PartTurn>().swap(_aInitTurns);
    _aInitTurns.reserve(_nTurning);
    for (size_t i = 0; i < _nTurning; ++i)
    {
        const nanoSVGPart* part = _SVG._apParts[i];
        _aInitTurns.push_back({part->_vAngles, part->_vHeldAngles, part->_fTimer});
    }
}

void nanoSVGScene::OnEffectStart()
{
    // Cleared so the next Render writes the view and thickness again.
    _bProcessSettingsDone = false;
    // The clock and the last frame's plan start over with each start of the effect.
    _Ticks.Reset();
    _Run = rvSimulationTicks::Plan();
}

void nanoSVGScene::OnEffectStop()
{
    // Puts the parts back to the turns Init read, so the next start begins from them.
    RestoreTurns();
}

void nanoSVGScene::TurnParts()
{
    // The gears at the local time, a turn a tick from the effect's start. They never forget: a
    // move back starts from the nearest snapshot, a first move further than the frame's budget
    // reaches from the turns Init read that far before the time. Their speeds ("Gears") are not
    // driven: no value of a tick's time to apply.
    rvSimulationTicks::Steps steps = rvSimulationSteps<std::vector<PartTurn>>(
        *this, [this](long) { RestoreTurns(); },
        [this](long)
        {
            // Only the first _nTurning parts advance, each by one tick's step (kStep); the parts
            // past them keep their angles.
            for (size_t i = 0; i < _nTurning; ++i)
                _SVG._apParts[i]->Tick(float(rvSimulationTicks::kStep));
        },
        [this] { return Turns(); }, [this](const std::vector<PartTurn>& aTurns) { SetTurns(aTurns); });
    // The work units of one tick are a quarter per turning part: 40 parts cost 10 units.
    steps.cost = [this]() { return 0.25 * double(_nTurning); }; // a part's turn: a few ns
    // Runs the ticks up to the local time; _Run keeps what this frame's ticks did.
    _Run = _Ticks.Run(double(_fTime), steps);
}

std::vector<nanoSVGScene::PartTurn> nanoSVGScene::Turns() const
{
    std::vector<PartTurn> aTurns;
    // A snapshot holds what a tick changes in each turning part: angles, held angles and timer.
    aTurns.reserve(_nTurning);
    for (size_t i = 0; i < _nTurning; ++i)
    {
        const nanoSVGPart* part = _SVG._apParts[i];
        aTurns.push_back({part->_vAngles, part->_vHeldAngles, part->_fTimer});
    }
    return aTurns;
}

void nanoSVGScene::SetTurns(const std::vector<PartTurn>& aTurns)
{
    // Bounded by both sizes: a shorter list leaves the later parts as they are.
    for (size_t i = 0; i < _SVG._apParts.size() && i < aTurns.size(); ++i)
    {
        nanoSVGPart* part = _SVG._apParts[i];
        part->_vAngles = aTurns[i].vAngles;
        part->_vHeldAngles = aTurns[i].vHeldAngles;
        part->_fTimer = aTurns[i].fTimer;
    }
}

void nanoSVGScene::RestoreTurns()
{
    SetTurns(_aInitTurns);
}

void nanoSVGScene::Kill()
{
    // Only rendering mode 0 releases the loaded SVG here.
    if (_nRenderingMode == 0) _SVG.Release();
    std::vector<PartTurn>().swap(_aInitTurns);
    _nTurning = 0;
    _Ticks.Reset();
    // Gives back the room Init held in the simulations' bound.
    _Ticks.Held().Release();
}

void nanoSVGScene::UpdateMatrix(rvTransform3D& transform) const
{
    // A cached SVG builds its matrix rotate-then-scale; without a cache the transform's usual
    // order is used.
    if (_SVG._bHasCache)
        transform.UpdateRotateThenScale();
    else
        transform.Update();
}

void nanoSVGScene::ApplyGearSettings()
{
    const int nParts = int(_SVG._apParts.size());
    // Bounded by the gears set, the parts loaded and the array's room, whichever is least.
    for (int i = 0; i < _nGears && i < nParts && i < GEARS_MAX; ++i)
    {
        nanoSVGGear& gear = _aGears[i];
        nanoSVGPart* part = _SVG._apParts[size_t(i)];
        // An unnamed gear takes its part's name.
        if (gear._sName.empty()) gear._sName = part->_sName;
        part->_bHighlight = gear._bHighlight;
        part->_fSpeed = gear._fSpeed;
        part->_vColor = glm::vec3(gear._r, gear._g, gear._b);
    }
    // "Gears" holds GEARS_MAX elements: the parts beyond them keep their own settings.
    if (nParts > GEARS_MAX && !_bGearOverflowReported)
    {
        rvReport(rvMessageKind::Warning, "%s: %d gears, only the first %d follow \"Gears\"",
                 rvQuoted(_sFile).c_str(), nParts, GEARS_MAX);
        _bGearOverflowReported = true;
    }
    // The count becomes the parts' number capped at GEARS_MAX.
    _nGears = std::min(nParts, GEARS_MAX);
}

void nanoSVGScene::UpdateParts()
{
    for (nanoSVGPart* part : _SVG._apParts)
    {
        // Each part gets the scene's transform as it stands now, then its own update.
        _PartTransform._vRotation = _Transform._vRotation;
        _PartTransform._vScale = _Transform._vScale;
        _PartTransform._vPosition = _Transform._vPosition;
        _PartTransform._vPivot = _Transform._vPivot;
        UpdateMatrix(_PartTransform);
        part->UpdateTransform(_PartTransform);
    }
}

void nanoSVGScene::DrawOccluders()
{
    _OccludingShader.Use();
    for (const nanoSVGObject* object : _SVG._apObjects)
    {
        // Objects without a cache, hidden ones and those with no vertex array (0) draw nothing.
        if (!object->_bCache || !object->_bVisible || !object->_nVertexArray) continue;
        glBindVertexArray(object->_nVertexArray);
        glDrawElements(GL_TRIANGLES, object->_nIndexCount, object->_eIndexType, nullptr);
        glBindVertexArray(0);
    }
    _OccludingShader.Unuse();
}

template <class Filter> void nanoSVGScene::DrawObjects(const glm::vec4& color, Filter keep)
{
    // Each object's visibility is saved, narrowed by the filter for this draw, then restored, so
    // the filter never outlasts the call.
    std::vector<bool> abVisible(_SVG._apObjects.size());
    for (size_t i = 0; i < _SVG._apObjects.size(); ++i)
    {
        nanoSVGObject* object = _SVG._apObjects[i];
        abVisible[i] = object->_bVisible;
        object->_bVisible = object->_bVisible && keep(*object);
    }
    _SVG.Draw(color);
    for (size_t i = 0; i < _SVG._apObjects.size(); ++i)
        _SVG._apObjects[i]->_bVisible = abVisible[i];
}

void nanoSVGScene::Render()
{
    // The color is scaled by the fade.
    const glm::vec4 c = _vColor * GetFade();
    // The "SVG Loader" window (nanoSVGSceneEditor.cpp): statistics and the occlusion switches.
    if (_bDebug) rvEditorHook<&nanoSVGScene::Render>::Call(*this);
    ApplyGearSettings();
    UpdateMatrix(_Transform);

    rvBufferDisplay* pBuffer = rvSceneDisplay::_pCurrentBuffer;
    vector_display* _pCurrentDisplay = rvSceneDisplay::_pCurrentDisplay;
    // Needs both a buffer and a display; without them it is tried again on the next frame.
    if (!_bProcessSettingsDone && pBuffer && _pCurrentDisplay)
    {
        // The wide view starts with the next frame: changing the camera now would draw whatever
        // this frame already holds at another scale.
        pBuffer->SetFovFromNextFrame(2.2f);
        _pCurrentDisplay->current_thickness = 0.215f;
        _bProcessSettingsDone = true;
    }
    // Other modes stop here: the settings are written but nothing is drawn.
    if (_nRenderingMode != 0) return;
    rvAssert(_pCurrentDisplay);
    rvAssert(pBuffer);

    // The fit matrix follows the transform before the parts turn.
    _SVG._mFitMatrix = _Transform._mMatrix;
    TurnParts();
    UpdateParts();

    if (_bShowOccluders)
    {
        // The occluders are drawn with the scene's matrix; identity is restored for the vector
        // display afterwards.
        pBuffer->UpdateMatrices(_Transform._mMatrix);
        DrawOccluders();
        pBuffer->UpdateMatrices(glm::mat4(1.f));
    }

    unsigned nFramebuffer = vector_display_begin_frame(_pCurrentDisplay, true);
    if (_bOcclusion)
    {
        rvSceneDisplay::SetupOccluderStencil();
        // The occluders are drawn at _fOccluderScale times the scale; the scale and matrix are
        // then restored for the gears.
        const glm::vec3 vScale = _Transform._vScale;
        _Transform._vScale *= _fOccluderScale;
        UpdateMatrix(_Transform);
        pBuffer->UpdateMatrices(_Transform._mMatrix);
        _Transform._vScale = vScale;
        UpdateMatrix(_Transform);
        DrawOccluders();
        pBuffer->UpdateMatrices(glm::mat4(1.f));
        // The gears pass only where the stencil equals 2, or 1 when reversed; stencil writes are
        // off while they draw.
        glStencilFunc(GL_EQUAL, _bReverseStencil ? 1 : 2, 255);
        glStencilMask(0);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
    }
    else
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, nFramebuffer);

    // Gear objects are those with _bEng set.
    if (_bShowGears) DrawObjects(c, [](const nanoSVGObject& o) { return o._bEng; });

    if (_bOcclusion)
    {
        // The gears are drawn now, under the stencil test; what follows is drawn without it.
        vector_display_draw(_pCurrentDisplay, nullptr, false);
        glStencilMask(255);
        glStencilFunc(GL_ALWAYS, 1, 255);
        glDisable(GL_STENCIL_TEST);
        glEnable(GL_DEPTH_TEST);
        // The gears stay in the display's target: only its depth is cleared.
        nFramebuffer = vector_display_begin_frame(_pCurrentDisplay, false);
        glClear(GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, nFramebuffer);
    }

    // The others are neither gears nor cached objects.
    if (_bShowOthers) DrawObjects(c, [](const nanoSVGObject& o) { return !o._bEng && !o._bCache; });
    vector_display_draw(_pCurrentDisplay, nullptr, false);
}

fxDescriptor* nanoSVGScene::GetDescriptor()
{
    static fxDescriptor* s_pDescriptor =
        new fxDescriptor(fxBase::GetDescriptor(), "nanoSVGScene", &nanoSVGScene::Create);
    return s_pDescriptor;
}

fxBase* nanoSVGScene::Create(fxDescriptor* pDescriptor)
{
    return new nanoSVGScene(pDescriptor);
}

fxDescriptor* nanoSVGScene::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    // Attributes are registered once; later calls return the same descriptor.
    if (!d->_apAttribs.empty()) return d;
    d->Add(TYPE_BOOL, "Auto Transform", rvOffsetOf<nanoSVGScene>(&nanoSVGScene::_bAutoTransform));
    d->Add(TYPE_INT, "Rendering Mode", rvOffsetOf<nanoSVGScene>(&nanoSVGScene::_nRenderingMode))
        ->SetIntRange(0, 2);
    d->Add(TYPE_TRANSFORM_3D, "Transform", rvOffsetOf<nanoSVGScene>(&nanoSVGScene::_Transform));
    d->Add(TYPE_FILE, "SVG File", rvOffsetOf<nanoSVGScene>(&nanoSVGScene::_sFile))->_sFilter = ".svg";
    d->Add(TYPE_COLOR4, "Color", rvOffsetOf<nanoSVGScene>(&nanoSVGScene::_vColor));
    d->Add(TYPE_SEPARATOR, "_Separator_", 0);
    // The "Gears" array holds up to GEARS_MAX entries; its count is stored in _nGears.
    d->AddArray("Gears", TYPE_GEAR, int(sizeof(nanoSVGGear)),
                rvOffsetOf<nanoSVGScene>(&nanoSVGScene::_aGears),
                rvOffsetOf<nanoSVGScene>(&nanoSVGScene::_nGears), GEARS_MAX);
    return d;
}
