#pragma once
// The nodes of a glTF model written for the tests as one chain: each node the only child of the one
// before, node 0 (the chain's root) at first, each of the others a step from its parent.
#include <json/json.h>

namespace rvTest
{
inline void GLTFNodeChain(Json::Value& root, int nNodes, const float (&first)[3], const float (&step)[3])
{
    root["scenes"][0]["nodes"][0] = 0;
    Json::Value& nodes = root["nodes"];
    nodes.resize(Json::ArrayIndex(nNodes));
    for (int i = 0; i < nNodes; ++i)
    {
        nodes[i] = Json::Value(Json::objectValue);
        if (i + 1 < nNodes) nodes[i]["children"][0] = i + 1;
        for (int c = 0; c < 3; ++c)
            nodes[i]["translation"][c] = i == 0 ? first[c] : step[c];
    }
}
} // namespace rvTest
