#pragma once
// A static Wavefront OBJ model on the current vector display: every polygon of every mesh becomes a
// filled fan whose outer edges glow, in the colour and thickness baked into the points at load. The
// camera file beside it is loaded too (nothing draws it).
#include "Factory/fxBase.h"
#include "OBJ_Loader.h"
#include "gltf/rvGLTFModel.h"
#include "effects/shBasicShader3d.h"

#include <glm/glm.hpp>

#include <memory>
#include <string>

struct vector_display;

class fxObjLoader : public fxBase
{
public:
    explicit fxObjLoader(fxDescriptor* pDescriptor);
    ~fxObjLoader() override;

    void Init() override;
    void Render() override;

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    // Submits the polygon runs of one mesh as fans; a run reaching past the end of the list ends
    // the mesh. Returns the number of runs handed to the display (runs under three points count,
    // the display ignores them).
    // The points are pPoints when given (one per vertex of the mesh), else the mesh's own.
    static int SubmitRuns(vector_display* pDisplay, const OBJ_Mesh& mesh,
                          const std::vector<vector_display_point>* pPoints = nullptr);

    static const char* const CameraFile;

    // A model read, shared by the loaders of the same file: bRead is OBJ_Loader::ReadObjFile's
    // answer; its points carry the colour and thickness of the loader that read it.
    struct Model
    {
        OBJ_Loader loader;
        bool bRead = false;
        std::string sWhy; // why not read
    };
    // The meshes drawn (none before Init), and the points of mesh i in this loader's colour and
    // thickness.
    const std::vector<OBJ_Mesh>& Meshes() const;
    const std::vector<vector_display_point>& Points(size_t i) const;

    std::string _sFile;
    std::shared_ptr<const Model> _pModel;
    // The points of each mesh where this loader's colour or thickness differ from the model's
    // (empty: the model's own are drawn); 32 bytes a corner against the model's 150.
    std::vector<std::vector<vector_display_point>> _aaPoints;
    shBasicShader3d _shProgram;
    rvGLTFModel _Model;
    float _fThickness;
    glm::vec3 _vColor;
};
