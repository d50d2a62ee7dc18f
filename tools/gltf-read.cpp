// Loads one glTF model as the player does, without a window (no GL call: the model's checks and
// its scene, skins and animations only), and prints on stdout one JSON line of what came of it:
//   {"file": "Data/x.gltf", "drawn": true, "primitives": 2, "why": ""}
// "drawn" is whether the load gave a model to draw, "why" the reason when it did not. What the
// reader names of a model it draws (a primitive it skips, an accessor it cannot use) goes to
// stderr, as in the player. The model is named as the player names a data file: from the working
// folder, inside "Data/".
//
//   build/morvane_gltf_read Data/model.gltf
//
// tools/check-gltf-fixtures.py runs it over every glTF test fixture beside the Khronos validator.
#include "gltf/rvGLTFModel.h"

#include <json/json.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s Data/model.gltf\n", argv[0]);
        return 2;
    }
    rvGLTFModel model;
    model._bUpload = false;
    const bool bDrawn = model.Load(rvDataPath(std::string(argv[1])));
    Json::Value line;
    line["file"] = argv[1];
    line["drawn"] = bDrawn;
    line["primitives"] = model._nPrimitivesBuilt;
    line["why"] = bDrawn ? std::string() : model._sError;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    std::printf("%s\n", Json::writeString(writer, line).c_str());
    return 0;
}
