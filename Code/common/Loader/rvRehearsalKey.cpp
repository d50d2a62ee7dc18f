/*
 * Writes keys as a sequence of self-delimiting values: a one-character type tag, then either the
 * value's raw bytes at a fixed width or a variable-length count followed by that many entries.
 * Strings go in as their number in a KeyTexts, so a long text repeated across keys costs only a
 * few bytes. AddMembers feeds an rvpersist object's members, in order, through these same writers.
 */
#include "Loader/rvRehearsalKey.h"

#include "Factory/rvpersist.h"

#include <algorithm>
#include <cstring>

namespace
{
// A count in as few bytes as it takes: seven bits a byte, the high bit set on every byte but the last.
void AddCount(std::string& key, size_t n)
{
    for (; n >= 0x80; n >>= 7)
        key += char(0x80 | (n & 0x7F));
    key += char(n);
}

// The tag is followed by the value's object bytes, so floats compare by bit pattern: 0.0f and
// -0.0f make different keys.
template <typename T> void AddFixed(std::string& key, char cTag, T value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    key += cTag;
    key.append(bytes, sizeof bytes);
}
} // namespace

size_t rvRehearsal::KeyTexts::Number(const std::string& s)
{
    // The size is read before anything is inserted, so a new text gets the next number (0, 1, 2,
    // ...), and emplace leaves a text already present with the number it already had. The stored
    // view points into s.
    return _mNumbers.emplace(std::string_view(s), _mNumbers.size()).first->second;
}

void rvRehearsal::AddSwitch(std::string& key, bool b)
{
    AddFixed(key, 'b', b);
}

void rvRehearsal::AddInt(std::string& key, int32_t n)
{
    AddFixed(key, 'i', n);
}

void rvRehearsal::AddNumber(std::string& key, float f)
{
    AddFixed(key, 'f', f);
}

void rvRehearsal::AddText(std::string& key, const std::string& s, KeyTexts& texts)
{
    key += '"';
    AddCount(key, texts.Number(s));
}

void rvRehearsal::AddBytes(std::string& key, const std::string& s)
{
    key += 'k';
    AddCount(key, s.size());
    key += s;
}

void rvRehearsal::AddList(std::string& key, size_t nEntries)
{
    key += 'l';
    AddCount(key, nEntries);
}

void rvRehearsal::AddMembers(const rvpersist& object, std::string& key, KeyTexts& texts)
{
    for (const rvpersist::Member& m : object.Members())
    {
        void* const address = object.AddressOf(m);
        // A count of 0 marks a single value, which is written like an array of one.
        const int count = std::max(m._nCount, 1);
        switch (m._eKind)
        {
        case PERSIST_BOOL:
            for (int i = 0; i < count; ++i)
                AddSwitch(key, static_cast<const bool*>(address)[i]);
            break;
        case PERSIST_INT:
            for (int i = 0; i < count; ++i)
                AddInt(key, int32_t(static_cast<const int*>(address)[i]));
            break;
        case PERSIST_FLOAT:
        case PERSIST_VEC2:
        case PERSIST_VEC3:
        {
            const int n = count * (m._eKind == PERSIST_VEC2 ? 2 : m._eKind == PERSIST_VEC3 ? 3 : 1);
            for (int i = 0; i < n; ++i)
                AddNumber(key, static_cast<const float*>(address)[i]);
            break;
        }
        case PERSIST_STRING:
            // A save writes a single string only.
            if (m._nCount == 0) AddText(key, *static_cast<const std::string*>(address), texts);
            break;
        case PERSIST_VEC2_LIST:
        case PERSIST_VEC3_LIST:
        {
            // Its count, then two floats a record (the third field of a three-field record left out).
            const size_t stride = m._eKind == PERSIST_VEC2_LIST ? 8 : 12;
            // A list with no size function is written as empty, and the data function is called
            // only when there are entries.
            const size_t n = m._pfnListSize ? m._pfnListSize(address) : 0;
            const unsigned char* data = n ? m._pfnListData(address) : nullptr;
            AddList(key, n);
            // Records are appended without tags: the count written before them bounds them.
            for (size_t i = 0; i < n; ++i)
                key.append(reinterpret_cast<const char*>(data + i * stride), 8);
            break;
        }
        default:
            break;
        }
    }
}
