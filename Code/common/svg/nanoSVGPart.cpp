/*
 * Turns a gear part: Tick adds _fSpeed to the z angle once per call, not scaled by dt, and
 * UpdateTransform rotates about the pivot inside the parent, using held angles for stepped parts.
 */
#include "svg/nanoSVGPart.h"

#include "rvMath.h"

#include <glm/gtc/matrix_transform.hpp>

void nanoSVGPart::Tick(float dt)
{
    _vAngles.z += _fSpeed;
    if (!_bStepped) return;
    // With period 1 and dt 0.4 the timer reads 0.4, 0.8, 1.2, so the fourth tick takes the angles
    // and restarts at 0.
    if (_fTimer > _fPeriod)
    {
        _vHeldAngles = _vAngles;
        _fTimer = 0.f;
    }
    else
        _fTimer += dt;
}

void nanoSVGPart::UpdateTransform(const rvTransform3D& parent)
{
    const glm::vec3 angles = _bStepped ? _vHeldAngles : _vAngles;
    glm::mat4 m = glm::translate(glm::mat4(1.f), _vPivot);
    m = glm::rotate(m, angles.x, glm::vec3(1.f, 0.f, 0.f));
    m = glm::rotate(m, angles.y, glm::vec3(0.f, 1.f, 0.f));
    m = glm::rotate(m, angles.z, glm::vec3(0.f, 0.f, 1.f));
    m = glm::translate(m, -_vPivot);
    _mTransform = parent._mMatrix * m;
}
