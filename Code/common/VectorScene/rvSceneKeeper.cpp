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
    Release();
    if (nBytes == 0) return;
    _Keeper.MakeRoom(nBytes);
    _nBytes = nBytes;
    _Keeper._nHeldBytes += nBytes;
    _nSince = ++_Keeper._nTaken;
    if (_bTaken)
        _eWhere = Where_Kept;
    else
    {
        _eWhere = Where_Droppable;
        _Keeper._droppable.emplace(_nSince, this);
    }
}

void rvSceneKeeper::Hold::SetTaken()
{
    if (_bTaken) return;
    _bTaken = true;
    if (_eWhere == Where_None) return;
    _Keeper.Unlist(*this);
    _eWhere = Where_Kept;
}

void rvSceneKeeper::Unlist(Hold& hold)
{
    if (hold._eWhere == Hold::Where_Droppable) _droppable.erase(hold._nSince);
    if (hold._eWhere == Hold::Where_Drawn) _drawn.erase(hold._nSince);
    hold._eWhere = Hold::Where_None;
}

void rvSceneKeeper::MakeRoom(size_t nBytes)
{
    if (HasRoomFor(nBytes)) return;
    // The holders set aside as drawn that are no longer drawn go back in their place.
    for (auto it = _drawn.begin(); it != _drawn.end();)
    {
        Hold* pHold = it->second;
        if (pHold->_bDrawnNow())
        {
            ++it;
            continue;
        }
        pHold->_eWhere = Hold::Where_Droppable;
        _droppable.insert(*it);
        it = _drawn.erase(it);
    }
    while (!HasRoomFor(nBytes) && !_droppable.empty())
    {
        const auto it = _droppable.begin();
        Hold* pHold = it->second;
        if (!pHold->_bDrawnNow())
        {
            pHold->Release();
            pHold->_letGo();
            continue;
        }
        pHold->_eWhere = Hold::Where_Drawn;
        _drawn.insert(*it);
        _droppable.erase(it);
    }
}
