#pragma once
// Base of objects that save and load some of their own members as JSON, by name. A derived
// object registers each persisted member once, in its constructor; Save then writes every
// registered member into a JSON object under its name and Load reads them back.
#include <cstddef>
#include <json/json.h>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

enum PersistKind
{
    PERSIST_BOOL = 0,
    PERSIST_INT = 1,
    PERSIST_FLOAT = 2,
    PERSIST_VEC3 = 3,
    PERSIST_VEC2 = 4,
    PERSIST_STRING = 5,
    PERSIST_VEC2_LIST = 6, // std::vector of {float, float}
    PERSIST_VEC3_LIST = 7, // std::vector of {float, float, 32-bit field saved as the float of its bits}
};

class rvpersist
{
public:
    // A registered member: its name, kind and place in the object (bytes from the rvpersist base),
    // the same for every object of a class. Objects whose members are registered alike share one
    // table of them (a timeline of many items has as many drivers, each with a dozen members).
    struct Member
    {
        std::string _sName;
        int _eKind;
        std::ptrdiff_t _nOffset;
        int _nCount; // 0 = one value; N > 0 = N consecutive values
        // List kinds: how to reach the std::vector of records.
        size_t (*_pfnListSize)(void* pList) = nullptr;
        void (*_pfnListResize)(void* pList, size_t n) = nullptr;
        unsigned char* (*_pfnListData)(void* pList) = nullptr;
        bool operator==(const Member& o) const
        {
            return _sName == o._sName && _eKind == o._eKind && _nOffset == o._nOffset && _nCount == o._nCount &&
                   _pfnListSize == o._pfnListSize && _pfnListResize == o._pfnListResize &&
                   _pfnListData == o._pfnListData;
        }
    };
    struct NamedArray
    {
        std::string _sName;
        std::vector<rvpersist*>* _papObjects;
    };

    explicit rvpersist(const std::string& sName);
    virtual ~rvpersist();
    // The member records hold places inside this object: never copied.
    rvpersist(const rvpersist&) = delete;
    rvpersist& operator=(const rvpersist&) = delete;

    virtual void Load(const Json::Value& json);
    virtual void Save(Json::Value& json);

    // Registers a member at pAddress, which lies inside this object.
    void AddBool(const std::string& sName, bool* pb);
    void AddInt(const std::string& sName, int* pn);
    void AddFloat(const std::string& sName, float* pf, int nCount = 0);
    void AddString(const std::string& sName, std::string* ps);
    // A list of 8-byte (PERSIST_VEC2_LIST) or 12-byte (PERSIST_VEC3_LIST) records laid out as
    // two floats and, for the 12-byte kind, a third 4-byte field.
    template <class T> void AddList(const std::string& sName, std::vector<T>* paList);
    void AddRecord(const std::string& sName, int eKind, void* pAddress, int nCount);

    // The members registered, in order, and where one of them is in this object.
    const std::vector<Member>& Members() const;
    void* AddressOf(const Member& member) const;

    void LoadMember(const Member& member, const Json::Value& json);
    void SaveMember(const Member& member, Json::Value& json) const;

    // "./Data/" + name + ".json", on the disk. A load failure changes nothing and is named on
    // stderr, except a file that is not there (a first start). False (reported on stderr) when
    // the file could not be saved; the old one is kept then.
    bool SaveFile();
    void LoadFile();
    std::string FilePath() const { return "./Data/" + _sName + ".json"; }

    std::vector<rvpersist*> _apChildren;
    std::vector<NamedArray> _aNamedArrays;
    std::string _sName;

    // How many member tables all objects share (the tests' and benchmarks' view).
    static size_t SharedTableCount();

private:
    struct Table;
    void AddMember(Member member, void* pAddress);
    // The table of this object's members: shared, or this object's own (_pOwnTable).
    const Table* _pTable;
    std::unique_ptr<Table> _pOwnTable;
};

template <class T> void rvpersist::AddList(const std::string& sName, std::vector<T>* paList)
{
    static_assert(std::is_trivially_copyable<T>::value, "list records are copied as bytes");
    static_assert(sizeof(T) == 8 || sizeof(T) == 12, "list records hold two or three 4-byte fields");
    Member m;
    m._sName = sName;
    m._eKind = sizeof(T) == 8 ? PERSIST_VEC2_LIST : PERSIST_VEC3_LIST;
    m._nOffset = 0;
    m._nCount = 0;
    m._pfnListSize = [](void* p) { return static_cast<std::vector<T>*>(p)->size(); };
    m._pfnListResize = [](void* p, size_t n) { static_cast<std::vector<T>*>(p)->resize(n); };
    m._pfnListData = [](void* p)
    { return reinterpret_cast<unsigned char*>(static_cast<std::vector<T>*>(p)->data()); };
    AddMember(m, paList);
}
