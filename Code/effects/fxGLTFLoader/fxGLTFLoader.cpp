#include "effects/fxGLTFLoader/fxGLTFLoader.h"

#include "Factory/fxDescriptor.h"
#include "rvStop.h"

fxGLTFLoader::fxGLTFLoader(fxDescriptor* pDescriptor)
    : fxBase(pDescriptor), _sFile("./Data/meshes/RunningMan.glb")
{
}

// Members go in reverse order: the program, the model (deleted with its last holder), the path,
// then the fxBase part.
fxGLTFLoader::~fxGLTFLoader() = default;

void fxGLTFLoader::Init()
{
    _shProgram.Prepare();                   // compiled in the loading pass, not by the first frame
    _pModel = rvSharedGL::Model(_sFile, 0); // positions: the wire program's only input
    // A load ended by a stop request is no fault of the file, and is not kept.
    if (!_pModel->bUsable && rvStop::Requested())
        _pModel.reset();
    else if (!_pModel->bUsable && _pModel->FirstToName())
        ReportUnusableFile("GLTF", _sFile, _pModel->sWhy.c_str(), "nothing is drawn");
}

void fxGLTFLoader::Render()
{
    if (!_pModel) return;
    _shProgram.Use();
    _pModel->Draw();
    _shProgram.Unuse();
}

fxDescriptor* fxGLTFLoader::GetDescriptor()
{
    static fxDescriptor* s_pDescriptor =
        new fxDescriptor(fxBase::GetDescriptor(), "fxGLTFLoader", &fxGLTFLoader::Create);
    return s_pDescriptor;
}

fxBase* fxGLTFLoader::Create(fxDescriptor* pDescriptor)
{
    return new fxGLTFLoader(pDescriptor);
}
