#include "rvSimulationMemory.h"

#include "Factory/fxBase.h"
#include "Sequencer/rvSequence.h"
#include "rvMessage.h"

#include <algorithm>

namespace
{
uint64_t s_nElements = 0;  // the elements of all accounts
uint64_t s_nSnapshots = 0; // their snapshots
rvSimulationMemory::Account* s_pShedFirst = nullptr;
} // namespace

uint64_t& rvSimulationMemory::Bound()
{
    static uint64_t s_nBound = kMaxSimulationBytes;
    return s_nBound;
}

uint64_t rvSimulationMemory::Held()
{
    return s_nElements + s_nSnapshots;
}

bool rvSimulationMemory::Fits(uint64_t nBytes)
{
    // A request saturated to the largest count fits nowhere: the sum is not taken (it would wrap).
    const uint64_t nHeld = Held();
    return nHeld <= Bound() && nBytes <= Bound() - nHeld;
}

uint64_t rvSimulationMemory::SnapshotBytes()
{
    return s_nSnapshots;
}

std::string rvSimulationMemory::Who(const fxBase& item)
{
    std::string sWho = item.ClassAndName();
    // Bounded as the nesting of the timelines is (an include of itself is refused).
    for (const fxBase* p = item._pSequence ? item._pSequence->_pParentEffect : nullptr; p;
         p = p->_pSequence ? p->_pSequence->_pParentEffect : nullptr)
        sWho += " in " + p->ClassAndName();
    return sWho;
}

void rvSimulationMemory::Shed(uint64_t nBytes, const Account* pKeep)
{
    // Those of the others first, then pKeep's own.
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        Account* p = s_pShedFirst;
        while (p && !Fits(nBytes))
        {
            Account* pNext = p->_pNextShed;
            if ((p != pKeep) == (nPass == 0) && p->_fnShed) p->_fnShed();
            p = pNext;
        }
    }
}

rvSimulationMemory::Account::~Account()
{
    Release();
}

uint64_t rvSimulationMemory::Account::Reserve(uint64_t nWanted)
{
    if (nWanted <= _nElements)
    {
        s_nElements -= _nElements - nWanted;
        _nElements = nWanted;
        return _nElements;
    }
    const uint64_t nMore = nWanted - _nElements;
    if (!Fits(nMore)) Shed(nMore, this);
    // What the elements of the others leave (snapshots that could not be shed count as held).
    const uint64_t nHeld = Held();
    const uint64_t nRoom = nHeld < Bound() ? Bound() - nHeld : 0;
    const uint64_t nGot = _nElements + std::min(nMore, nRoom);
    s_nElements += nGot - _nElements;
    _nElements = nGot;
    return _nElements;
}

bool rvSimulationMemory::Account::TakeSnapshot(uint64_t nBytes)
{
    if (!Fits(nBytes)) return false;
    _nSnapshots += nBytes;
    s_nSnapshots += nBytes;
    if (!_bInShedList)
    {
        _bInShedList = true;
        _pPrevShed = nullptr;
        _pNextShed = s_pShedFirst;
        if (s_pShedFirst) s_pShedFirst->_pPrevShed = this;
        s_pShedFirst = this;
    }
    return true;
}

void rvSimulationMemory::Account::GiveSnapshot(uint64_t nBytes)
{
    nBytes = std::min(nBytes, _nSnapshots);
    _nSnapshots -= nBytes;
    s_nSnapshots -= nBytes;
    if (_nSnapshots == 0 && _bInShedList)
    {
        _bInShedList = false;
        if (_pPrevShed) _pPrevShed->_pNextShed = _pNextShed;
        else s_pShedFirst = _pNextShed;
        if (_pNextShed) _pNextShed->_pPrevShed = _pPrevShed;
        _pPrevShed = _pNextShed = nullptr;
    }
}

void rvSimulationMemory::Account::Release()
{
    Reserve(0);
    GiveSnapshot(_nSnapshots);
    _bSaidRefused = false;
}

uint64_t rvSimulationMemory::Account::HoldElements(const fxBase& item, const char* pszWhat, uint64_t nWanted,
                                                  uint64_t nEach, uint64_t nBeside)
{
    nEach = std::max<uint64_t>(nEach, 1);
    const uint64_t nElements =
        nWanted == 0 ? 0 : (nWanted > (UINT64_MAX - nBeside) / nEach ? UINT64_MAX : nBeside + nWanted * nEach);
    const uint64_t nHeld = Reserve(nElements);
    // Elements only once what they need beside them is held; no element, nothing beside.
    const uint64_t nGot = nHeld >= nBeside ? (nHeld - nBeside) / nEach : 0;
    if (nGot == 0) Reserve(0);
    if (nGot < nWanted)
        Refused(item, pszWhat, nWanted, nGot);
    else
        _bSaidRefused = false;
    return nGot;
}

void rvSimulationMemory::Account::Refused(const fxBase& item, const char* pszWhat, uint64_t nWanted, uint64_t nGot)
{
    if (_bSaidRefused) return;
    _bSaidRefused = true;
    const std::string sWho = Who(item);
    const std::string sWhat = pszWhat;
    const uint64_t nBound = Bound();
    const std::string sBound =
        nBound % (uint64_t(1) << 20) == 0 ? std::to_string(nBound >> 20) + " MB" : std::to_string(nBound) + " bytes";
    // Items that come and go in play are each met once: the first is said at once, the others
    // counted to the end of play, so that a play of any length says them in two lines.
    rvTallyToTheEnd("simulation memory", rvMessageKind::Warning, sWho,
                    [sWho, sWhat, nWanted, nGot, sBound](size_t nCount, const std::string& sAlso)
                    {
                        const std::string sWhy = "the simulations of the timeline hold " + sBound +
                                                 " at most together, and the items before it hold the rest";
                        if (nCount > 1)
                            return std::to_string(nCount) + " simulations run smaller than asked (the first: " +
                                   sWho + ")" + sAlso + ": " + sWhy;
                        return sWho + " runs with " + std::to_string(nGot) + " of its " + std::to_string(nWanted) +
                               " " + sWhat + ": " + sWhy;
                    });
}
