/*
 * Draws one circle outline on the current vector display, and stores "Array" apart from the object
 * through the Apart callbacks given to the descriptor. ArrayStorage makes the ten transforms only
 * when asked to, DropArray frees them, and s_aDefaultArray supplies the values read while none
 * exist.
 */
#include "effects/fxCircle/fxCircle.h"

#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "rvAssert.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"


fxCircle::fxCircle(fxDescriptor* pDescriptor)
    : fxBase(pDescriptor), _vPos(0.0f), _fRadius(10.0f), _vColor(1.0f, 1.0f, 0.0f, 1.0f), _nArraySize(0)
{
}

fxCircle::~fxCircle() = default;

namespace
{
// One default table for every circle, read while a circle has made none.
const rvTransform3D s_aDefaultArray[fxCircle::ARRAY_MAX];

char* ArrayStorage(fxBase* pEffect, bool bMake)
{
    fxCircle* c = static_cast<fxCircle*>(pEffect);
    // With bMake false this returns null when nothing is made; true allocates all ARRAY_MAX at
    // once.
    if (!c->_pArray && bMake) c->_pArray.reset(new rvTransform3D[fxCircle::ARRAY_MAX]);
    return reinterpret_cast<char*>(c->_pArray.get());
}

void DropArray(fxBase* pEffect)
{
    // Frees the transforms; reads fall back to the defaults.
    static_cast<fxCircle*>(pEffect)->_pArray.reset();
}

const AttribDesc::Apart s_arrayApart = {&ArrayStorage, &DropArray, reinterpret_cast<const char*>(s_aDefaultArray)};
} // namespace

const rvTransform3D& fxCircle::ArrayElement(int i) const
{
    rvAssert(i >= 0 && i < ARRAY_MAX);
    return _pArray ? _pArray[size_t(i)] : s_aDefaultArray[i];
}

void fxCircle::Render()
{
    vector_display* _pCurrentDisplay = rvSceneDisplay::_pCurrentDisplay;
    rvAssert(_pCurrentDisplay);
    // Only the RGB of "Color" is used, scaled by the fade; alpha has no effect.
    vector_display_set_rgb(_pCurrentDisplay, glm::vec3(_vColor) * GetFade());
    vector_display_draw_circle(_pCurrentDisplay, _vPos.x, _vPos.y, _vPos.z, _fRadius, SEGMENTS);
}

fxDescriptor* fxCircle::GetDescriptor()
{
    static fxDescriptor* s_pDescriptor =
        new fxDescriptor(fxBase::GetDescriptor(), "fxCircle", &fxCircle::Create);
    return s_pDescriptor;
}

fxBase* fxCircle::Create(fxDescriptor* pDescriptor)
{
    return new fxCircle(pDescriptor);
}

fxDescriptor* fxCircle::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    if (!d->_apAttribs.empty()) return d; // already registered
    d->Add(TYPE_VEC3, "Pos", rvOffsetOf<fxCircle>(&fxCircle::_vPos))->SetRange(-60.0f, 60.0f);
    d->Add(TYPE_FLOAT, "Radius", rvOffsetOf<fxCircle>(&fxCircle::_fRadius))->SetRange(0.0f, 150.0f);
    d->Add(TYPE_COLOR4, "Color", rvOffsetOf<fxCircle>(&fxCircle::_vColor));
    // The element size and the offset of the size field let the descriptor walk the storage from
    // ArrayStorage; at most ARRAY_MAX elements.
    d->AddArray("Array", TYPE_TRANSFORM_3D, int(sizeof(rvTransform3D)), 0,
                rvOffsetOf<fxCircle>(&fxCircle::_nArraySize), ARRAY_MAX, &s_arrayApart);
    return d;
}
