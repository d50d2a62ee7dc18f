#pragma once
// The keeper of held scenes: what the scenes of one kind of effect (texts, SVG drawings) hold
// together, kept within a bound. An effect holds its scene through a Hold: taking one for a
// number of bytes first makes room, past the bound, by letting go of the scenes of holders not
// drawn now, the longest held first (each is made again when next drawn or taken). Two kinds of
// scene are kept beyond the bound: those of holders drawn now (their window holds the time), and
// those another effect has taken (EvaluateAt: a particle emitter, a morph, reads the scene while
// its owner is not drawn; a taken scene is kept from then on). Making room costs what it drops:
// the holders found drawn are set aside, looked at again only when room is next made, so that a
// holder drawn over many frames is not walked past again and again.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

class rvSceneKeeper
{
public:
    explicit rvSceneKeeper(size_t nMaxBytes) : _nMaxBytes(nMaxBytes) {}
    rvSceneKeeper(const rvSceneKeeper&) = delete;
    rvSceneKeeper& operator=(const rvSceneKeeper&) = delete;

    class Hold
    {
    public:
        // bDrawnNow tells whether the holder is drawn now; letGo drops its scene (the hold is
        // released before it is called, and may be taken again from it).
        Hold(rvSceneKeeper& keeper, std::function<bool()> bDrawnNow, std::function<void()> letGo);
        ~Hold() { Release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        // Holds nBytes (after giving back what was held), room made first. A hold of 0 bytes is
        // no hold.
        void Take(size_t nBytes);
        void Release();
        // The scene is taken by another effect: kept from now on, whatever the bound.
        void SetTaken();
        bool Taken() const { return _bTaken; }
        bool Held() const { return _nBytes > 0; }
        size_t Bytes() const { return _nBytes; }

    private:
        friend class rvSceneKeeper;
        rvSceneKeeper& _Keeper;
        std::function<bool()> _bDrawnNow;
        std::function<void()> _letGo;
        size_t _nBytes = 0;
        bool _bTaken = false;
        // Where the hold is listed: its place in the order of taking, and which list.
        uint64_t _nSince = 0;
        enum Where : uint8_t
        {
            Where_None,
            Where_Droppable,
            Where_Drawn,
            Where_Kept
        } _eWhere = Where_None;
    };

    size_t HeldBytes() const { return _nHeldBytes; }
    // The bytes past which room is made (read as room is made, so it may be changed at any time).
    size_t _nMaxBytes;
    // Whether nBytes more fit within the bound as the scenes are held now.
    bool HasRoomFor(size_t nBytes) const { return _nHeldBytes + nBytes <= _nMaxBytes; }

private:
    void MakeRoom(size_t nBytes);
    void Unlist(Hold& hold);
    // The holds that may be let go, and those found drawn when room was last made, by when they
    // were taken. Taken scenes are in neither.
    std::map<uint64_t, Hold*> _droppable, _drawn;
    uint64_t _nTaken = 0;
    size_t _nHeldBytes = 0;
};
