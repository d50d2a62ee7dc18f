// Loads glTF models as the player does, without a window (no GL call: each model's checks and its
// scene, skins and animations only), and prints on stdout one JSON line a model of what came of it:
//   {"file": "Data/x.gltf", "drawn": true, "primitives": 2, "why": "", "said": ""}
// "drawn" is whether the load gave a model to draw, "why" the reason when it did not, "said" what the
// reader wrote on stderr while it loaded the model (what it names of a model it draws: a primitive it
// skips, an accessor it cannot use), as the player would write it. Each model is named as the player
// names a data file: from the working folder, inside "Data/"; each is loaded by a model of its own.
//
//   build/morvane_gltf_read Data/a.gltf Data/b.glb ...
//
// tools/check-gltf-fixtures.py runs it over every glTF test fixture beside the Khronos validator.
#include "gltf/rvGLTFModel.h"

#include <json/json.h>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace
{
// What the calls of load write on stderr (the descriptor, so that every writer is caught).
template <typename F> std::string StderrOf(F load)
{
    std::fflush(stderr);
    FILE* pCapture = std::tmpfile();
    const int saved = dup(2);
    if (!pCapture || saved < 0 || dup2(fileno(pCapture), 2) < 0)
    {
        if (pCapture) std::fclose(pCapture);
        if (saved >= 0) close(saved);
        load();
        return "(stderr not captured)";
    }
    load();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string said;
    std::rewind(pCapture);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pCapture)) > 0;)
        said.append(buffer, n);
    std::fclose(pCapture);
    return said;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s Data/model.gltf...\n", argv[0]);
        return 2;
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    for (int i = 1; i < argc; ++i)
    {
        rvGLTFModel model;
        model._bUpload = false;
        bool bDrawn = false;
        const std::string said = StderrOf([&] { bDrawn = model.Load(rvDataPath(std::string(argv[i]))); });
        Json::Value line;
        line["file"] = argv[i];
        line["drawn"] = bDrawn;
        line["primitives"] = model._nPrimitivesBuilt;
        line["why"] = bDrawn ? std::string() : model._sError;
        line["said"] = said;
        std::printf("%s\n", Json::writeString(writer, line).c_str());
        std::fflush(stdout);
    }
    return 0;
}
