#include "effects/fxObjLoader/fxObjLoader.h"

#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "Loader/rvSharedAssets.h"
#include "rvAssert.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"
#include "rvMessage.h"
#include "rvStop.h"

#include <cstdio>

const char* const fxObjLoader::CameraFile = "./Data/meshes/3vEdizCamera.gltf";

fxObjLoader::fxObjLoader(fxDescriptor* pDescriptor)
    : fxBase(pDescriptor), _sFile("./Data/meshes/3vEdizScene.obj"), _fThickness(1.0f), _vColor(1.0f)
{
}

fxObjLoader::~fxObjLoader() = default;

void fxObjLoader::Init()
{
    _shProgram.Prepare(); // compiled in the loading pass, not by the first frame
    // Colour and thickness are stamped on the points here: edits wait for the next Init. The
    // loaders of one file read it once and share the model (what its reading said of the file is
    // said once); one of another colour or thickness keeps its own points only. The last holder
    // lets the model go before it is read again.
    _pModel.reset();
    _aaPoints.clear();
    _pModel = rvSharedAssets::Get<Model>("OBJ model", _sFile, false, "",
                                         [this]
                                         {
                                             auto model = std::make_shared<Model>();
                                             model->bRead = model->loader.ReadObjFile(
                                                 _sFile, _vColor, _fThickness, &model->sWhy);
                                             return std::shared_ptr<const Model>(model);
                                         });
    // A reading ended by a stop request is no fault of the file, and is not kept.
    if (rvStop::Requested())
        _pModel.reset();
    else if (!_pModel->bRead)
        rvReport(rvMessageKind::Warning, "fxObjLoader: no model in %s: it %s", rvQuoted(_sFile).c_str(),
                 _pModel->sWhy.c_str());
    const OBJ_Loader* pLoader = _pModel ? &_pModel->loader : nullptr;
    if (pLoader && (pLoader->_vColor != _vColor || pLoader->_fThickness != _fThickness))
        for (const OBJ_Mesh& mesh : pLoader->_aMeshes)
        {
            std::vector<vector_display_point> points = mesh._aPoints;
            for (vector_display_point& p : points)
            {
                p.r = _vColor.r;
                p.g = _vColor.g;
                p.b = _vColor.b;
                p.thickness = _fThickness;
            }
            _aaPoints.push_back(std::move(points));
        }
    _Model._bNeedsPrimitives = false; // a camera's path: nodes and animations
    if (!_Model.Load(rvDataPath(CameraFile)) && !rvStop::Requested())
        rvReport(rvMessageKind::Warning, "fxObjLoader: camera model %s %s; not loaded",
                 rvQuoted(CameraFile).c_str(), _Model._sError.c_str());
}

const std::vector<OBJ_Mesh>& fxObjLoader::Meshes() const
{
    static const std::vector<OBJ_Mesh> s_none;
    return _pModel ? _pModel->loader._aMeshes : s_none;
}

const std::vector<vector_display_point>& fxObjLoader::Points(size_t i) const
{
    return i < _aaPoints.size() ? _aaPoints[i] : Meshes()[i]._aPoints;
}

int fxObjLoader::SubmitRuns(vector_display* pDisplay, const OBJ_Mesh& mesh,
                            const std::vector<vector_display_point>* pPoints)
{
    const std::vector<uint32_t>& runs = mesh._aIndices;
    const std::vector<vector_display_point>& points = pPoints ? *pPoints : mesh._aPoints;
    const size_t n = runs.size();
    const size_t nPoints = points.size();
    int nSubmitted = 0;
    for (size_t i = 0; i < n;)
    {
        const size_t k = runs[i];
        if (i + k >= n) break; // the run reaches past the list: the mesh ends here
        // The reader only writes indices of its own points; a run that names another stops the
        // mesh rather than reading outside the point list.
        bool bValid = true;
        for (size_t j = 1; j <= k; ++j)
            bValid = bValid && runs[i + j] < nPoints;
        if (!bValid) break;
        vector_display_add_fan(pDisplay, points.data(), &runs[i + 1], unsigned(k));
        ++nSubmitted;
        i += 1 + k;
    }
    return nSubmitted;
}

void fxObjLoader::Render()
{
    _shProgram.Use();
    const std::vector<OBJ_Mesh>& meshes = Meshes();
    for (size_t i = 0; i < meshes.size(); ++i)
    {
        vector_display* _pCurrentDisplay = rvSceneDisplay::_pCurrentDisplay;
        rvAssert(_pCurrentDisplay);
        SubmitRuns(_pCurrentDisplay, meshes[i], &Points(i));
    }
    _shProgram.Unuse();
}

fxDescriptor* fxObjLoader::GetDescriptor()
{
    static fxDescriptor* s_pDescriptor =
        new fxDescriptor(fxBase::GetDescriptor(), "fxObjLoader", &fxObjLoader::Create);
    return s_pDescriptor;
}

fxBase* fxObjLoader::Create(fxDescriptor* pDescriptor)
{
    return new fxObjLoader(pDescriptor);
}

fxDescriptor* fxObjLoader::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    if (!d->_apAttribs.empty()) return d; // already registered
    d->Add(TYPE_FILE, "OBJ", rvOffsetOf<fxObjLoader>(&fxObjLoader::_sFile))->_sFilter = ".obj";
    d->Add(TYPE_FLOAT, "Thickness", rvOffsetOf<fxObjLoader>(&fxObjLoader::_fThickness))->SetRange(0.0f, 2.0f);
    d->Add(TYPE_COLOR3, "Color", rvOffsetOf<fxObjLoader>(&fxObjLoader::_vColor));
    return d;
}
