/*
 * Saves and loads an object's registered members as JSON by name, one file per object. Each Add
 * function records a member's kind and its byte offset from the object, and AddMember appends that
 * record to a table of members. Objects that register the same members in the same order end on
 * one shared table, found by walking a tree of tables under a mutex. Save and Load walk that
 * table, then the child objects and the named arrays, and convert each value through rvJson.
 * SaveFile and LoadFile wrap the object's tree in a document under its name.
 */
#include "rvpersist.h"
#include "rvMessage.h"
#include "rvReadFile.h"

#include "rvJson.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sstream>

// A table of members: the records registered so far, in order, and the tables one record longer
// that objects went on to. Objects registering the same records (every object of a class) walk
// the same path and end on the same table. The shared tables live as long as the program.
struct rvpersist::Table
{
    // A shared table's members are fixed when it is made; only an object's own table is appended
    // to later.
    std::vector<Member> aMembers;
    // Children keyed by their last member: each holds this table's members plus one more, so a
    // path down from the empty table spells out one registration order.
    std::vector<std::unique_ptr<Table>> apLonger;
};

namespace
{
// Past this many different tables after one, an object keeps a table of its own: members
// registered from outside the object (or otherwise differing per object) cannot grow the shared
// tables without bound.
constexpr size_t kMaxLongerTables = 64;

// The mutex is made on first use, so registering members from static objects in other files finds
// it already constructed.
std::mutex& TablesMutex()
{
    static std::mutex m;
    return m;
}
// Counts every shared table made, under the lock; an object's own tables are not counted.
size_t s_nSharedTables = 1; // the empty one
} // namespace

rvpersist::rvpersist(const std::string& sName) : _sName(sName)
{
    // Every object starts at this empty table, which is never freed; its apLonger is the root of
    // the shared tree.
    static const Table* const s_pEmpty = new Table();
    _pTable = s_pEmpty;
}

rvpersist::~rvpersist() = default;

size_t rvpersist::SharedTableCount()
{
    std::lock_guard<std::mutex> lock(TablesMutex());
    return s_nSharedTables;
}

const std::vector<rvpersist::Member>& rvpersist::Members() const
{
    return _pTable->aMembers;
}

void* rvpersist::AddressOf(const Member& member) const
{
    // The offset is measured from this rvpersist base, so one shared Member gives the right place
    // in each object laid out alike.
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(this) + uintptr_t(member._nOffset));
}

void rvpersist::AddMember(Member member, void* pAddress)
{
    // The byte distance from the base: a float 24 bytes past the base is stored as 24, and
    // AddressOf adds it back for whichever object reads the table.
    member._nOffset = std::ptrdiff_t(reinterpret_cast<uintptr_t>(pAddress) - reinterpret_cast<uintptr_t>(this));
    // An object that has left the shared tree appends to its own copy, without the lock.
    if (_pOwnTable)
    {
        _pOwnTable->aMembers.push_back(std::move(member));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(TablesMutex());
        // The tables are only read once made: a shared one is changed here alone, under the lock.
        Table* pFrom = const_cast<Table*>(_pTable);
        // A longer table whose added member equals this one (name, kind, offset, count and list
        // functions) is the one an earlier object made for the same step.
        for (const std::unique_ptr<Table>& pLonger : pFrom->apLonger)
            if (pLonger->aMembers.back() == member)
            {
                _pTable = pLonger.get();
                return;
            }
        // A new shared table copies the path so far and adds this member.
        if (pFrom->apLonger.size() < kMaxLongerTables)
        {
            auto pLonger = std::make_unique<Table>();
            pLonger->aMembers.reserve(pFrom->aMembers.size() + 1);
            pLonger->aMembers = pFrom->aMembers;
            pLonger->aMembers.push_back(std::move(member));
            _pTable = pLonger.get();
            pFrom->apLonger.push_back(std::move(pLonger));
            ++s_nSharedTables;
            return;
        }
    }
    // Reached only when the current table already has kMaxLongerTables children. The object copies
    // its members so far and from then on appends to them alone, so every later object taking this
    // route makes such a copy.
    _pOwnTable = std::make_unique<Table>();
    _pOwnTable->aMembers = _pTable->aMembers;
    _pOwnTable->aMembers.push_back(std::move(member));
    _pTable = _pOwnTable.get();
}

// Any kind can be registered here, but a list kind gets no list functions this way, and LoadMember
// and SaveMember skip it.
void rvpersist::AddRecord(const std::string& sName, int eKind, void* pAddress, int nCount)
{
    Member m;
    m._sName = sName;
    m._eKind = eKind;
    m._nOffset = 0;
    m._nCount = nCount;
    AddMember(std::move(m), pAddress);
}

void rvpersist::AddBool(const std::string& sName, bool* pb)
{
    AddRecord(sName, PERSIST_BOOL, pb, 0);
}
void rvpersist::AddInt(const std::string& sName, int* pn)
{
    AddRecord(sName, PERSIST_INT, pn, 0);
}
void rvpersist::AddFloat(const std::string& sName, float* pf, int nCount)
{
    AddRecord(sName, PERSIST_FLOAT, pf, nCount);
}
void rvpersist::AddString(const std::string& sName, std::string* ps)
{
    AddRecord(sName, PERSIST_STRING, ps, 0);
}

namespace
{
// Size in bytes of one value of a kind (lists excluded).
size_t ValueSize(int eKind)
{
    // Strings, lists and unknown kinds give 0, which makes LoadMember and SaveMember skip them
    // after their own cases.
    switch (eKind)
    {
    case PERSIST_BOOL:
        return sizeof(bool);
    case PERSIST_INT:
        return sizeof(int);
    case PERSIST_FLOAT:
        return sizeof(float);
    case PERSIST_VEC3:
        return 3 * sizeof(float);
    case PERSIST_VEC2:
        return 2 * sizeof(float);
    default:
        return 0;
    }
}

// ReadFloat leaves f untouched on a null or non-number value, so such a value reads as 0.
float ReadFloatOrZero(const Json::Value& v)
{
    float f = 0.0f;
    rvJson::ReadFloat(v, &f);
    return f;
}

// One value of a kind at an address from a JSON value that is present. Anything that cannot
// be converted reads as 0 (false), like a missing element.
void LoadValue(int eKind, void* p, const Json::Value& v)
{
    switch (eKind)
    {
    case PERSIST_BOOL:
    {
        bool b = false;
        rvJson::ReadBool(v, &b);
        *static_cast<bool*>(p) = b;
        break;
    }
    case PERSIST_INT:
    {
        int n = 0;
        rvJson::ReadInt(v, &n);
        *static_cast<int*>(p) = n;
        break;
    }
    case PERSIST_FLOAT:
        *static_cast<float*>(p) = ReadFloatOrZero(v);
        break;
    case PERSIST_VEC3:
        // Falls through: z is read here, then x and y as for a 2-vector; a missing axis is null
        // from Member and reads as 0.
        static_cast<float*>(p)[2] = ReadFloatOrZero(rvJson::Member(v, "z"));
        // fall through
    case PERSIST_VEC2:
        static_cast<float*>(p)[0] = ReadFloatOrZero(rvJson::Member(v, "x"));
        static_cast<float*>(p)[1] = ReadFloatOrZero(rvJson::Member(v, "y"));
        break;
    default:
        break;
    }
}

// Vectors are written as objects with x, y and, for three, z. Infinities are written as strings
// that ReadFloat takes back, while NaN is written as null and reads back as 0.
Json::Value SaveValue(int eKind, const void* p)
{
    switch (eKind)
    {
    case PERSIST_BOOL:
        return Json::Value(*static_cast<const bool*>(p));
    case PERSIST_INT:
        return Json::Value(*static_cast<const int*>(p));
    case PERSIST_FLOAT:
        return rvJson::FloatToJson(*static_cast<const float*>(p));
    case PERSIST_VEC3:
    case PERSIST_VEC2:
    {
        const float* pf = static_cast<const float*>(p);
        Json::Value v(Json::objectValue);
        v["x"] = rvJson::FloatToJson(pf[0]);
        v["y"] = rvJson::FloatToJson(pf[1]);
        if (eKind == PERSIST_VEC3) v["z"] = rvJson::FloatToJson(pf[2]);
        return v;
    }
    default:
        return Json::Value();
    }
}
} // namespace

void rvpersist::LoadMember(const Member& member, const Json::Value& json)
{
    void* const pAddress = AddressOf(member);
    // Member gives null both for a missing key and for a json that is not an object, so a null
    // body leaves every member unchanged.
    const Json::Value& v = rvJson::Member(json, member._sName.c_str());
    if (v.isNull()) return; // absent: the member keeps its value

    switch (member._eKind)
    {
    case PERSIST_STRING:
        // A string with a count other than 0 is skipped here, as it is in SaveMember.
        if (member._nCount == 0) rvJson::ReadString(v, static_cast<std::string*>(pAddress));
        return;
    case PERSIST_VEC2_LIST:
    case PERSIST_VEC3_LIST:
    {
        if (!member._pfnListResize) return;
        const bool bThree = member._eKind == PERSIST_VEC3_LIST;
        const size_t nStride = bThree ? 12 : 8;
        // A present value that is not an array empties the list: "pts": 5 resizes it to 0.
        const unsigned int n = v.isArray() ? v.size() : 0;
        member._pfnListResize(pAddress, n);
        // The data pointer is taken after the resize, which may reallocate; with n 0 the loop
        // never uses it.
        unsigned char* pData = member._pfnListData(pAddress);
        for (unsigned int i = 0; i < n; ++i)
        {
            float xyz[3] = {0, 0, 0};
            // Each element is read into a zeroed buffer, so a missing or wrong-typed axis gives 0.
            LoadValue(bThree ? PERSIST_VEC3 : PERSIST_VEC2, xyz, v[i]);
            // The third field keeps the float's 32 bits unchanged.
            std::memcpy(pData + i * nStride, xyz, nStride);
        }
        return;
    }
    default:
        break;
    }

    const size_t nSize = ValueSize(member._eKind);
    if (nSize == 0) return;
    if (member._nCount == 0)
    {
        LoadValue(member._eKind, pAddress, v);
        return;
    }
    // A fixed run of _nCount values, nSize bytes apart. Elements missing from a short array read
    // as 0, as does every element when v is not an array: with a count of 3 and [1, 2], the third
    // float becomes 0.
    for (int i = 0; i < member._nCount; ++i)
        LoadValue(member._eKind, static_cast<unsigned char*>(pAddress) + i * nSize,
                  rvJson::Element(v, unsigned(i)));
}

void rvpersist::SaveMember(const Member& member, Json::Value& json) const
{
    void* const pAddress = AddressOf(member);
    switch (member._eKind)
    {
    case PERSIST_STRING:
        if (member._nCount == 0) json[member._sName] = *static_cast<const std::string*>(pAddress);
        return;
    case PERSIST_VEC2_LIST:
    case PERSIST_VEC3_LIST:
    {
        if (!member._pfnListSize) return;
        const bool bThree = member._eKind == PERSIST_VEC3_LIST;
        const size_t nStride = bThree ? 12 : 8;
        const size_t n = member._pfnListSize(pAddress);
        const unsigned char* pData = member._pfnListData(pAddress);
        Json::Value a(Json::arrayValue);
        for (size_t i = 0; i < n; ++i)
        {
            float xyz[3] = {0, 0, 0};
            // For a 2-vector only x and y are copied, and the third slot stays 0, which SaveValue
            // ignores.
            std::memcpy(xyz, pData + i * nStride, nStride);
            a.append(SaveValue(bThree ? PERSIST_VEC3 : PERSIST_VEC2, xyz));
        }
        json[member._sName] = a;
        return;
    }
    default:
        break;
    }

    const size_t nSize = ValueSize(member._eKind);
    if (nSize == 0) return;
    if (member._nCount == 0)
    {
        json[member._sName] = SaveValue(member._eKind, pAddress);
        return;
    }
    // The array always holds all _nCount values, so every slot is there to read back.
    Json::Value a(Json::arrayValue);
    for (int i = 0; i < member._nCount; ++i)
        a.append(SaveValue(member._eKind, static_cast<const unsigned char*>(pAddress) + i * nSize));
    json[member._sName] = a;
}

void rvpersist::Load(const Json::Value& json)
{
    for (const Member& m : Members())
        LoadMember(m, json);
    // Child i reads element i of the array under its own name, the index Save wrote. Children of
    // different names share one count: a second child alone under its name sits at slot 1, after a
    // null.
    for (size_t i = 0; i < _apChildren.size(); ++i)
    {
        rvpersist* pChild = _apChildren[i];
        // An element that is not an object, such as a null slot, leaves the child as it was.
        const Json::Value& e = rvJson::Element(rvJson::Member(json, pChild->_sName.c_str()), unsigned(i));
        if (e.isObject()) pChild->Load(e);
    }
    // j runs on across every named array, as in Save: with array A of two objects and B of three,
    // B's objects are elements 2 to 4 of B's array.
    unsigned int j = 0;
    for (const NamedArray& na : _aNamedArrays)
    {
        for (rvpersist* pObject : *na._papObjects)
        {
            const Json::Value& e = rvJson::Element(rvJson::Member(json, na._sName.c_str()), j++);
            if (e.isObject()) pObject->Load(e);
        }
    }
}

void rvpersist::Save(Json::Value& json)
{
    for (const Member& m : Members())
        SaveMember(m, json);
    for (size_t i = 0; i < _apChildren.size(); ++i)
    {
        rvpersist* pChild = _apChildren[i];
        Json::Value& a = json[pChild->_sName];
        // The first child under a name turns its key into an array, replacing any non-array value
        // already written there.
        if (!a.isArray()) a = Json::Value(Json::arrayValue);
        Json::Value e(Json::objectValue);
        pChild->Save(e);
        a[Json::ArrayIndex(i)] = e; // earlier slots of this array stay null
    }
    // The same running index as in Load, so each object comes back to its own slot.
    Json::ArrayIndex j = 0;
    for (const NamedArray& na : _aNamedArrays)
    {
        for (rvpersist* pObject : *na._papObjects)
        {
            Json::Value& a = json[na._sName];
            if (!a.isArray()) a = Json::Value(Json::arrayValue);
            Json::Value e(Json::objectValue);
            pObject->Save(e);
            a[j++] = e;
        }
    }
}

bool rvpersist::SaveFile()
{
    Json::Value root(Json::objectValue);
    // The document is one object holding the body under _sName, the key LoadFile looks up.
    Json::Value& body = root[_sName];
    body = Json::Value(Json::objectValue);
    Save(body);
    return rvJson::SaveFile(FilePath(), root);
}

void rvpersist::LoadFile()
{
    std::string text, sWhy;
    if (!rvReadRegularFile(FilePath(), kMaxDiskFileBytes, text, &sWhy))
    {
        // No file yet is the usual first start; anything else there is named.
        if (errno != ENOENT)
            rvReport(rvMessageKind::Error, "settings file \"%s\" %s; the settings are not read\n",
                     FilePath().c_str(), sWhy.c_str());
        return;
    }
    std::istringstream in(text);
    // The whole document or nothing: a cut file leaves every member as it was.
    Json::Value root;
    std::string sReason;
    if (!rvJson::Parse(in, &root, &sReason))
    {
        rvReport(rvMessageKind::Error, "\"%s\" is not a whole JSON document: %s\n", FilePath().c_str(),
                 sReason.c_str());
        return;
    }
    // A document without that key gives a null body, and Load then changes nothing.
    Load(rvJson::Member(root, _sName.c_str()));
}
