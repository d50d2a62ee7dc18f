#pragma once
// The keeper of held scenes: what the scenes of one kind of effect (texts, SVG drawings) hold
// together, kept within a bound. An effect holds its scene through a Hold: taking one for a
// number of bytes first makes room, past the bound, by letting go of the scenes not in use, the
// longest held first (each is made again when next drawn or read). A scene is in use while its
// holder is drawn now (its window holds the time) or while another effect reads it over frames
// (a particle emitter emitting on its outline as it plays, which keeps a Reading meanwhile); only
// those are kept beyond the bound. A scene read once (a morph pairs its edges at load) is made for
// that read and may be let go after it. Making room costs what it drops: the holders found in use
// are set aside, looked at again only when room is next made, so that a holder drawn over many
// frames is not walked past again and again.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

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
        // What an effect that reads the scene over frames keeps while it does: the scene is in
        // use as long as one is kept. It may outlive the hold.
        std::shared_ptr<const void> Reading();
        bool Read() const { return _pReading.use_count() > 1; }
        bool Held() const { return _nBytes > 0; }
        size_t Bytes() const { return _nBytes; }

    private:
        friend class rvSceneKeeper;
        // Drawn now or read: kept beyond the bound.
        bool InUse() const;
        rvSceneKeeper& _Keeper;
        std::function<bool()> _bDrawnNow;
        std::function<void()> _letGo;
        size_t _nBytes = 0;
        // Shared with the readings given out (made by the first).
        std::shared_ptr<const char> _pReading;
        // Where the hold is listed: its place in the order of taking, and which list.
        uint64_t _nSince = 0;
        enum Where : uint8_t
        {
            Where_None,
            Where_Droppable,
            Where_InUse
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
    // The holds that may be let go, and those found in use when room was last made, by when they
    // were taken.
    std::map<uint64_t, Hold*> _droppable, _inUse;
    uint64_t _nTaken = 0;
    size_t _nHeldBytes = 0;
};
