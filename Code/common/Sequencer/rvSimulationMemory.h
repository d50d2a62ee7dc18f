#pragma once
// What the simulations of a timeline hold together is bounded, however many there are and however
// deep their nested timelines go: their elements (particles, boids, dots, a game's rocks, with the
// lines that draw them) and their clocks' snapshots count in one ledger of the process, at most
// Bound() bytes (kMaxSimulationBytes unless a test says otherwise).
//
// Each simulation holds an account (rvSimulationMemory::Account). Before it makes elements it asks
// for their bytes (Reserve): it gets what fits beside what the others hold, and runs with the
// elements that fit, fewer than it asked for or none, naming itself once on stderr (Refused). What it
// holds stays its own until it asks for less, is stopped or killed (Release): a restart fits again.
// So items within the bound run as they would without it, and the first items to ask keep theirs.
//
// Snapshots are a cache of the past (a move back restarts from an earlier one or from the start
// without them): a clock keeps one only if it fits beside all that is held, and elements asked for
// take the room of snapshots first (the clocks that hold them drop them all, Shed), so that no item
// runs smaller for the snapshots of another.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class fxBase;

class rvSimulationMemory
{
public:
    // What the simulations of a timeline may hold together, in bytes: fifty emitters of 100,000
    // particles that live minutes are not a gigabyte and a half (the first few run whole).
    static constexpr uint64_t kMaxSimulationBytes = uint64_t(512) << 20;
    // The bound in force (kMaxSimulationBytes; tests lower it and put it back).
    static uint64_t& Bound();
    // What the simulations hold now: elements and snapshots, and the snapshots alone.
    static uint64_t Held();
    static uint64_t SnapshotBytes();
    // Whether nBytes more fit beside all that is held (any count, the largest included).
    static bool Fits(uint64_t nBytes);
    // An item as the message of one past the bound names it: its class and name, then each nested
    // timeline item that holds it (`fxParticleEmitter "Sparks" in fxSequence "Part2"`).
    static std::string Who(const fxBase& item);

    class Account
    {
    public:
        Account() = default;
        ~Account(); // everything held given back
        Account(const Account&) = delete;
        Account& operator=(const Account&) = delete;

        // Sets what the account's elements hold to nWanted bytes, or to the most that fits beside
        // what the other accounts' elements hold (their snapshots dropped to make room); returns
        // the bytes held. Asking for less gives the rest back.
        uint64_t Reserve(uint64_t nWanted);
        // The elements' bytes held.
        uint64_t Elements() const { return _nElements; }
        // Takes nBytes for a snapshot when they fit beside all that is held; false (nothing taken)
        // when they do not.
        bool TakeSnapshot(uint64_t nBytes);
        // Gives back nBytes of snapshots.
        void GiveSnapshot(uint64_t nBytes);
        uint64_t Snapshots() const { return _nSnapshots; }
        // Called when the ledger needs the room of the account's snapshots: the holder drops them
        // all (and gives their bytes back through GiveSnapshot).
        void OnShed(std::function<void()> fnShed) { _fnShed = std::move(fnShed); }
        // Elements and snapshots given back.
        void Release();

        // Holds the room of nWanted elements of nEach bytes, and nBeside bytes the elements need
        // whatever their count (a table of a fixed size), and returns how many elements it holds:
        // nWanted, or fewer when the bound leaves less room (none when it leaves less than
        // nBeside), the item then named once until it fits again (pszWhat: "particles", "boids").
        uint64_t HoldElements(const fxBase& item, const char* pszWhat, uint64_t nWanted, uint64_t nEach,
                              uint64_t nBeside = 0);
        // Says once, until it fits again, that the item runs with nGot of its nWanted elements.
        void Refused(const fxBase& item, const char* pszWhat, uint64_t nWanted, uint64_t nGot);

    private:
        friend class rvSimulationMemory;
        uint64_t _nElements = 0;
        uint64_t _nSnapshots = 0;
        std::function<void()> _fnShed;
        Account* _pPrevShed = nullptr; // the accounts holding snapshots, in a list
        Account* _pNextShed = nullptr;
        bool _bInShedList = false;
        bool _bSaidRefused = false;
    };

private:
    // Drops snapshots of accounts other than pKeep until nBytes more fit beside all that is held.
    static void Shed(uint64_t nBytes, const Account* pKeep);
};
