#pragma once
// The meshes of a glTF/GLB file drawn as a solid wire frame into the current render buffer,
// through the buffer's own camera: vertex positions as the file stores them (no node transform,
// no skinning, no animation), faces in the wire program's fill colour, edges in its line colour.
#include "Factory/fxBase.h"
#include "effects/shBasicShader3d.h"
#include "rvSharedGL.h"

#include <memory>
#include <string>

class fxGLTFLoader : public fxBase
{
public:
    explicit fxGLTFLoader(fxDescriptor* pDescriptor);
    ~fxGLTFLoader() override;

    void Init() override;
    void Render() override;

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);

    std::string _sFile;
    std::shared_ptr<const rvSharedModel> _pModel; // read and uploaded once for every item of the file
    shBasicShader3d _shProgram;
};
