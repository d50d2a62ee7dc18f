/*
 * Builds and searches the attribute list of one effect class. Add makes an attribute and appends
 * it to the descriptor's own list, which the destructor deletes. AddArray builds on Add: a
 * TYPE_ARRAY node with a count child and one child per slot. FindAttrib searches the parent
 * descriptors first, then this class's attribute trees depth-first.
 */
#include "fxDescriptor.h"

#include "AttribDesc.h"

fxDescriptor::~fxDescriptor()
{
    for (AttribDesc* p : _apAttribs)
        delete p;
}

AttribDesc* fxDescriptor::Add(int eType, const std::string& sName, int nOffset)
{
    AttribDesc* p = AttribDesc::Create(eType, sName, nOffset);
    _apAttribs.push_back(p);
    return p;
}

AttribDesc* fxDescriptor::AddArray(const std::string& sName, int eElementType, int nStride, int nArrayOffset,
                                   int nCountOffset, int nMaxCount, const AttribDesc::Apart* pApart)
{
    AttribDesc* pArray = Add(TYPE_ARRAY, sName, nArrayOffset);
    pArray->AddChild(".size", TYPE_INT, nCountOffset)->SetIntRange(0, nMaxCount);
    // Element i lies nArrayOffset + i * nStride bytes in: with offset 40 and stride 12, "[2]" is
    // at 64.
    for (int i = 0; i < nMaxCount; ++i)
        pArray->AddChild("[" + std::to_string(i) + "]", eElementType, nArrayOffset + i * nStride)->SetApart(pApart);
    return pArray;
}

namespace
{
AttribDesc* FindInNode(AttribDesc* pNode, const std::string& sName)
{
    for (AttribDesc* pChild : pNode->_apChildren)
    {
        // The first match in list order ends the search, and a matching child wins over its own
        // node.
        if (AttribDesc* pHit = FindInNode(pChild, sName)) return pHit;
    }
    return pNode->_sName == sName ? pNode : nullptr;
}
} // namespace

AttribDesc* fxDescriptor::FindAttrib(const std::string& sFullName) const
{
    if (_pParent)
    {
        // An attribute of a base class hides a derived class's attribute of the same name.
        if (AttribDesc* pHit = _pParent->FindAttrib(sFullName)) return pHit;
    }
    for (AttribDesc* pNode : _apAttribs)
    {
        if (AttribDesc* pHit = FindInNode(pNode, sFullName)) return pHit;
    }
    return nullptr;
}
