/*
 * Each hold is listed in one of two maps, keyed by a counter that grows with every Take, so map
 * order is the order of taking and room is made from the longest held first.
 */
#include "VectorScene/rvSceneKeeper.h"

#include <utility>

rvSceneKeeper::Hold::Hold(rvSceneKeeper& keeper, std::function<bool()> bDrawnNow, std::function<void()> letGo)
    : _Keeper(keeper), _bDrawnNow(std::move(bDrawnNow)), _letGo(std::move(letGo))
{
}

void rvSceneKeeper::Hold::Release()
{
    _Keeper.Unlist(*this);
    _Keeper._nHeldBytes -= _nBytes;
    _nBytes = 0;
}

void rvSceneKeeper::Hold::Take(size_t nBytes)
{
    // Giving back first keeps the hold's old bytes from counting against the room it needs, and
    // its new key moves it to the end of the order.
    Release();
    if (nBytes == 0) return;
    _Keeper.MakeRoom(nBytes);
    _nBytes = nBytes;
    _Keeper._nHeldBytes += nBytes;
    _nSince = ++_Keeper._nTaken;
    _eWhere = Where_Droppable;
    _Keeper._droppable.emplace(_nSince, this);
}

std::shared_ptr<const void> rvSceneKeeper::Hold::Reading()
{
    if (!_pReading) _pReading = std::make_shared<const char>('\0');
    return _pReading;
}

bool rvSceneKeeper::Hold::InUse() const
{
    return Read() || _bDrawnNow();
}

void rvSceneKeeper::Unlist(Hold& hold)
{
    if (hold._eWhere == Hold::Where_Droppable) _droppable.erase(hold._nSince);
    if (hold._eWhere == Hold::Where_InUse) _inUse.erase(hold._nSince);
    hold._eWhere = Hold::Where_None;
}

void rvSceneKeeper::MakeRoom(size_t nBytes)
{
    if (HasRoomFor(nBytes)) return;
    // The holders set aside as in use that are no longer go back in their place.
    for (auto it = _inUse.begin(); it != _inUse.end();)
    {
        Hold* pHold = it->second;
        if (pHold->InUse())
        {
            ++it;
            continue;
        }
        pHold->_eWhere = Hold::Where_Droppable;
        _droppable.insert(*it);
        it = _inUse.erase(it);
    }
    // The loop stops once there is room or no hold is droppable; holds in use are kept, so the
    // total may pass _nMaxBytes.
    while (!HasRoomFor(nBytes) && !_droppable.empty())
    {
        const auto it = _droppable.begin();
        Hold* pHold = it->second;
        if (!pHold->InUse())
        {
            // Release removes the hold from _droppable before letGo runs, so the next begin()
            // finds another hold.
            pHold->Release();
            pHold->_letGo();
            continue;
        }
        pHold->_eWhere = Hold::Where_InUse;
        _inUse.insert(*it);
        _droppable.erase(it);
    }
}
