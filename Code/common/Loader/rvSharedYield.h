#pragma once
// What a file yields (its bytes, a parsed model, a failed read's reason), shared between the items
// that name the file: the first item's request makes it, the others get the same object while any
// item still holds it, and it goes with its last holder. A timeline's memory thus grows with its
// distinct files, not its items, and a reload after every holder let go reads the file again.
//
// The key names the file as rvFileYieldKey makes it (disk or archive, and what tells a changed
// disk file apart), followed by whatever else shapes the yield (a colour baked into a model).
// Safe from any thread; make() runs under the cache's lock and must not ask the same cache.
#include "rvDataPath.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

template <class T> class rvSharedYields
{
public:
    using Ptr = std::shared_ptr<const T>;

    // The yield held for sKey, else the one make() returns (a Ptr), kept for the next request
    // while someone holds it.
    template <class Make> Ptr Get(const std::string& sKey, Make make)
    {
        return Get(sKey, [](const T&) { return true; }, make);
    }

    // The same, the yield held taken only while current(*p) says it is still what make() would
    // make (the key cannot say all it was made from): else make()'s takes its place for the next
    // requests, and the one it replaces lives on with its holders.
    template <class Current, class Make> Ptr Get(const std::string& sKey, Current current, Make make)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto it = _aYields.find(sKey);
        if (it != _aYields.end())
            if (Ptr p = it->second.lock())
                if (current(*p)) return p;
        Ptr p = make();
        // The keys of yields gone are dropped as the map doubles: it stays within twice the
        // files in use.
        if (_aYields.size() >= _nSweepAt)
        {
            for (auto k = _aYields.begin(); k != _aYields.end();)
                k = k->second.expired() ? _aYields.erase(k) : std::next(k);
            _nSweepAt = std::max<size_t>(kMinSweep, 2 * _aYields.size());
        }
        _aYields[sKey] = p;
        return p;
    }

    // The yield held for sKey, else null: nothing is made.
    Ptr Find(const std::string& sKey) const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto it = _aYields.find(sKey);
        return it != _aYields.end() ? it->second.lock() : nullptr;
    }

    // The yields held by someone now.
    size_t Held() const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        size_t n = 0;
        for (const auto& k : _aYields)
            n += !k.second.expired();
        return n;
    }

private:
    static constexpr size_t kMinSweep = 64;
    mutable std::mutex _mutex;
    std::unordered_map<std::string, std::weak_ptr<const T>> _aYields;
    size_t _nSweepAt = kMinSweep;
};

// The key of a file read by rvDataPack: "disk:<its folder, absolute>/\n<rvFileIdentity>" for a disk
// file (its names in one folder are one file, a file changed on the disk another; a missing one is
// "disk:<absolute path>"), else "archive:<the working folder>:<entry>" (the archive mounted from
// that folder's Data/); a refused path is "refused:<the name as written>".
std::string rvFileYieldKey(const rvDataPath& path, bool bDisk);
// The key of the disk file at path (a usable one) whose identity rvOpenRegularFile gave: that of
// the file opened, for a reader that reads what it opened.
std::string rvDiskFileKey(const rvDataPath& path, const std::string& sIdentity);
