#pragma once
// One circle outline on the current vector display: a 64-segment closed strip around "Pos" in the
// plane z = "Pos".z, coloured by "Color" times the fade factor. It also carries "Array", an
// editable list of up to ten 3D transforms that is stored and saved with the effect and plays no
// part in the drawing; its transforms are kept apart from the object, made when one is first
// written (a timeline of hundreds of thousands of circles fills none of them).
#include "Factory/fxBase.h"
#include "rvMath.h"

#include <glm/glm.hpp>

#include <memory>

class fxCircle : public fxBase
{
public:
    static const int ARRAY_MAX = 10;
    static const int SEGMENTS = 64;

    explicit fxCircle(fxDescriptor* pDescriptor);
    ~fxCircle() override;

    void Render() override;

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    glm::vec3 _vPos;
    float _fRadius;
    glm::vec4 _vColor;
    // Element i of "Array" (the defaults while none is written).
    const rvTransform3D& ArrayElement(int i) const;
    // Whether the Array's transforms have been made.
    bool HoldsArray() const { return _pArray != nullptr; }

    int _nArraySize;
    std::unique_ptr<rvTransform3D[]> _pArray; // ARRAY_MAX transforms, or none
};
