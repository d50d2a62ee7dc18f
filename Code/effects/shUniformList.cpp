/*
 * Keeps a fixed-size table of uniforms, each pointing at a caller's location slot and value. Add
 * fills the table. Lookup writes each location for a linked program and sets sampler units once.
 * Upload sends every value to the current program, so Lookup must run after each link and before
 * Upload.
 */
#include "effects/shUniformList.h"

#include "rvAssert.h"
#include "rvNumeric.h"

void shUniformList::Add(const char* pszName, const char* pszCheck, int eType, int* pLocation,
                        const void* pValue, bool bOptional, bool bSampler)
{
    rvAssert(_nCount < MAX_UNIFORMS);
    rvAssert(!bSampler || eType == SH_UNIFORM_1i);
    // Only pointers are kept, so the name, check text, location slot and value must stay valid
    // while Lookup and Upload use them.
    _aUniforms[_nCount++] = {pszName, pszCheck, eType, pLocation, pValue, bOptional, bSampler};
}

void shUniformList::Lookup(GLuint program) const
{
    for (int i = 0; i < _nCount; ++i)
    {
        const shUniform& u = _aUniforms[i];
        *u.pLocation = program ? glGetUniformLocation(program, u.pszName) : -1;
        if (u.bSampler && *u.pLocation >= 0)
            glProgramUniform1i(program, *u.pLocation, *static_cast<const int*>(u.pValue));
    }
}

void shUniformList::Upload(const char* pszFile, int nLine) const
{
    for (int i = 0; i < _nCount; ++i)
    {
        const shUniform& u = _aUniforms[i];
        const int nLocation = *u.pLocation;
        if (nLocation < 0)
        {
            if (u.bOptional) continue;
            // The failure names the caller's file and line, not this one.
            rvPlatform::AssertFailed(u.pszCheck, pszFile, nLine);
        }
        // A value that is not finite (an attribute or a driver at an extreme) reaches the program
        // as 0: what a shader makes of NaN is undefined.
        float af[16] = {};
        // For 1i nFloats is 0, so nothing is copied and the int is read directly below.
        const int nFloats = u.eType == SH_UNIFORM_m4 ? 16 : u.eType == SH_UNIFORM_4f ? 4 : u.eType == SH_UNIFORM_3f ? 3
                          : u.eType == SH_UNIFORM_2f ? 2 : u.eType == SH_UNIFORM_1f ? 1 : 0;
        for (int k = 0; k < nFloats; ++k)
            af[k] = rvFiniteOr0(static_cast<const float*>(u.pValue)[k]);
        const float* pf = af;
        switch (u.eType)
        {
        case SH_UNIFORM_1f:
            glUniform1f(nLocation, pf[0]);
            break;
        case SH_UNIFORM_1i:
            glUniform1i(nLocation, *static_cast<const int*>(u.pValue));
            break;
        case SH_UNIFORM_2f:
            glUniform2f(nLocation, pf[0], pf[1]);
            break;
        case SH_UNIFORM_3f:
            glUniform3f(nLocation, pf[0], pf[1], pf[2]);
            break;
        case SH_UNIFORM_4f:
            glUniform4f(nLocation, pf[0], pf[1], pf[2], pf[3]);
            break;
        case SH_UNIFORM_m4:
            glUniformMatrix4fv(nLocation, 1, GL_FALSE, pf);
            break;
        default:
            rvAssert(false);
        }
    }
}
