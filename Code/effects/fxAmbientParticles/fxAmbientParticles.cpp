/*
 * Drives the ambient-particle effect. Init prepares the shader program and records the starting
 * camera anchor and particle offset. Each Render tracks the current buffer's inverse view to move
 * the offset, hands it to the program as its camera position and draws with the chosen blend
 * state. OnEffectStop restores the recorded start. The descriptor is built once, and its attribute
 * table points the editor at fields of the effect and of its program by byte offset.
 */
#include "effects/fxAmbientParticles/fxAmbientParticles.h"

#include "Display/rvBufferDisplay.h"
#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "rvAssert.h"
#include "rvSceneDisplay.h"

namespace
{
// Listed in the order of BLEND_NONE to BLEND_MAX, so the chosen item's index is the mode value.
const char* const s_apszBlendModes[] = {"None", "Alpha", "Add", "Max"};
const char* const s_apszShapes[] = {"Sphere", "Square", "Bubble", "Diamond", "Cross", "Circle"};
// Upper bound of the aperture and fallback angles, which the shader compares with an acos result
// in radians.
const float kHalfPi = 1.5707964f;
} // namespace

fxAmbientParticles::fxAmbientParticles(fxDescriptor* pDescriptor) : fxBase(pDescriptor) {}

// The program member deletes its GL program, then the fxBase part runs.
fxAmbientParticles::~fxAmbientParticles() = default;

void fxAmbientParticles::Init()
{
    _shProgram.Prepare(); // compiled in the loading pass, not by the first frame
    // The particles start with their circling phases already spread.
    _shProgram._fTimeOffset = 1234.0f;
    // With no current buffer the anchor keeps its present value (zero after construction).
    if (rvSceneDisplay::_pCurrentBuffer) AnchorCamera(rvSceneDisplay::_pCurrentBuffer->_mView);
    // Recorded after anchoring, so OnEffectStop restores exactly this state.
    _vStartAnchor = _vCameraAnchor;
    _vStartOffset = _vParticleOffset;
}

void fxAmbientParticles::OnEffectStop()
{
    _vCameraAnchor = _vStartAnchor;
    _vParticleOffset = _vStartOffset;
}

void fxAmbientParticles::AnchorCamera(const glm::mat4& mView)
{
    // For an orthonormal view matrix, the third row of the rotation part is the camera's backward
    // axis in world space.
    const glm::vec3 thirdRow(mView[0][2], mView[1][2], mView[2][2]);
    _vCameraAnchor = glm::vec3(mView[3]) - _vCameraMotionScale.w * thirdRow;
}

void fxAmbientParticles::TrackCamera(const glm::mat4& mInvView, float fDeltaTime)
{
    const glm::vec3 a(mInvView[0]), b(mInvView[1]), c(mInvView[2]), p(mInvView[3]);
    // The tracked point lies w units in front of the camera, so turning the camera moves it too
    // when w is above 0.
    const glm::vec3 q = p - _vCameraMotionScale.w * c;
    const glm::vec3 m = (q - _vCameraAnchor) * glm::vec3(_vCameraMotionScale);
    // The anchor is updated, so the next frame measures only its own motion.
    _vCameraAnchor = q;
    // Example: w 1, scale 1 and a camera sliding 0.5 along its right axis give m = 0.5 * a, and
    // the offset's x grows by 0.5. Up and backward components enter negated.
    _vParticleOffset += glm::vec3(glm::dot(a, m), -glm::dot(b, m), -glm::dot(c, m));
    const glm::vec3& g = _vGlobalMotion;
    // The drift is projected on the same camera axes and scaled by the frame time, with the
    // opposite signs to the camera term.
    _vParticleOffset += glm::vec3(-glm::dot(a, g), glm::dot(b, g), glm::dot(c, g)) * fDeltaTime;
}

void fxAmbientParticles::Render()
{
    rvBufferDisplay* pBuffer = rvSceneDisplay::_pCurrentBuffer;
    rvAssert(pBuffer);
    _shProgram._fFade = GetFade();
    TrackCamera(pBuffer->_mInvView, _fDeltaTime);
    _shProgram._vCameraPosition = _vParticleOffset;
    _shProgram._vGlobalMotion = glm::vec3(0.0f); // the drift is in the offset already
    _shProgram.Use();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (_eBlendMode == BLEND_NONE)
        glDisable(GL_BLEND);
    else
    {
        glEnable(GL_BLEND);
        // GL_MAX ignores the blend factors, so ONE, ONE matters only for additive blending.
        glBlendEquation(_eBlendMode == BLEND_MAX ? GL_MAX : GL_FUNC_ADD);
        if (_eBlendMode == BLEND_ALPHA)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        else
            glBlendFunc(GL_ONE, GL_ONE);
    }
    _shProgram.Draw(0);
    _shProgram.Unuse();
}

fxDescriptor* fxAmbientParticles::GetDescriptor()
{
    // Created on the first call and kept for the rest of the run, chained to fxBase's descriptor.
    static fxDescriptor* s_pDescriptor =
        new fxDescriptor(fxBase::GetDescriptor(), "fxAmbientParticles", &fxAmbientParticles::Create);
    return s_pDescriptor;
}

fxBase* fxAmbientParticles::Create(fxDescriptor* pDescriptor)
{
    return new fxAmbientParticles(pDescriptor);
}

namespace
{
// A program field's byte offset inside the effect: where _shProgram sits plus where the field sits
// in it, so the attribute writes straight into the program.
template <class M> int ProgramOffset(M shAmbientParticles::*pValue)
{
    return rvOffsetOf<fxAmbientParticles>(&fxAmbientParticles::_shProgram) +
           rvOffsetOf<shAmbientParticles, shAmbientParticles>(pValue);
}
} // namespace

fxDescriptor* fxAmbientParticles::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    // A second call returns the same table without adding the entries twice.
    if (!d->_apAttribs.empty()) return d; // already registered
    using P = shAmbientParticles;
    d->Add(TYPE_BOOL, "Enabled", ProgramOffset(&P::_bEnabled));
    d->Add(TYPE_ENUM, "BlendMode", rvOffsetOf<fxAmbientParticles>(&fxAmbientParticles::_eBlendMode))
        ->SetItems(s_apszBlendModes, 4);
    d->Add(TYPE_ENUM, "Shape", ProgramOffset(&P::_nShape))->SetItems(s_apszShapes, P::SHAPE_COUNT);
    d->Add(TYPE_INT, "Seed", ProgramOffset(&P::_nSeed));
    d->Add(TYPE_VEC3, "GlobalMotion", rvOffsetOf<fxAmbientParticles>(&fxAmbientParticles::_vGlobalMotion))
        ->SetRange(-10.0f, 10.0f);
    d->Add(TYPE_VEC4, "CameraMotionScale",
           rvOffsetOf<fxAmbientParticles>(&fxAmbientParticles::_vCameraMotionScale))
        ->SetRange(0.0f, 10.0f);
    d->Add(TYPE_FLOAT, "NoiseMotion", ProgramOffset(&P::_fNoiseMotion))->SetRange(0.0f, 1.0f);
    d->Add(TYPE_VEC2, "LightPosXY", ProgramOffset(&P::_vLightPosXY))->SetRange(-10.0f, 10.0f);
    d->Add(TYPE_FLOAT, "LightRotZ", ProgramOffset(&P::_fLightRotZ));
    d->Add(TYPE_FLOAT, "LightAperture", ProgramOffset(&P::_fLightAperture))->SetRange(0.0f, kHalfPi);
    d->Add(TYPE_FLOAT, "LightFallback", ProgramOffset(&P::_fLightFallback))->SetRange(0.0f, kHalfPi);
    d->Add(TYPE_FLOAT, "LightDistance", ProgramOffset(&P::_fLightDistance))->SetRange(0.0f, 10.0f);
    d->Add(TYPE_COLOR4, "Color0", ProgramOffset(&P::_vColor0));
    d->Add(TYPE_COLOR4, "Color1", ProgramOffset(&P::_vColor1));
    d->Add(TYPE_FLOAT, "Scale", ProgramOffset(&P::_fScale))->SetRange(0.0f, 2.0f);
    d->Add(TYPE_FLOAT, "Size", ProgramOffset(&P::_fSize))->SetRange(0.0f, 0.5f);
    d->Add(TYPE_FLOAT, "Blur", ProgramOffset(&P::_fBlur))->SetRange(0.0f, 1.0f);
    // Same 0 to 20 range as the shader's clamp of the layer count.
    d->Add(TYPE_INT, "Density", ProgramOffset(&P::_nDensity))->SetIntRange(0, 20);
    d->Add(TYPE_FLOAT, "zScale", ProgramOffset(&P::_fDepthScale))->SetRange(0.0f, 1.0f);
    d->Add(TYPE_FLOAT, "zAlpha", ProgramOffset(&P::_fDepthAlpha))->SetRange(0.0f, 1.0f);
    d->Add(TYPE_FLOAT, "Spotlight", ProgramOffset(&P::_fSpotlight))->SetRange(0.0f, 1.0f);
    d->Add(TYPE_BOOL, "DebugGrid", ProgramOffset(&P::_bDebugGrid));
    d->Add(TYPE_BOOL, "DebugLight", ProgramOffset(&P::_bDebugLight));
    return d;
}
