// The numbers and references of a glTF model's JSON, read before the parser reads it.
#include "rvGLTFNumbers.h"

#include "Factory/rvJson.h"
#include "rvEscape.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_set>

rvGLTFNumber rvGLTFNumberOf(const Json::Value& v)
{
    rvGLTFNumber number;
    switch (v.type())
    {
    case Json::nullValue:
        // A member not found is the null of no text; a null written out has its place in the text.
        number.bAbsent = v.getOffsetLimit() <= v.getOffsetStart();
        if (!number.bAbsent) number.pszWhy = "is null, not a number";
        break;
    case Json::intValue:
        number.bWhole = v.asLargestInt() >= 0;
        if (number.bWhole)
            number.n = uint64_t(v.asLargestInt());
        else
            number.pszWhy = "is negative";
        break;
    case Json::uintValue:
        number.bWhole = true;
        number.n = v.asLargestUInt();
        break;
    case Json::realValue:
    {
        // 2^64, the first whole number an unsigned 64-bit count does not hold; a number past what a
        // double holds is an infinity of its sign.
        const double d = v.asDouble(), dPast = 18446744073709551616.0;
        if (std::isnan(d))
            number.pszWhy = "is not a number";
        else if (d < 0) // -0.0 is not below 0
            number.pszWhy = "is negative";
        else if (d >= dPast)
            number.pszWhy = "is past 18446744073709551615";
        else if (d != std::floor(d))
            number.pszWhy = "is not a whole number";
        else
        {
            // -0.0 and 0.0 alike.
            number.bWhole = true;
            number.n = uint64_t(d);
        }
        break;
    }
    case Json::stringValue:
        number.pszWhy = "is a string, not a number";
        break;
    case Json::booleanValue:
        number.pszWhy = "is a boolean, not a number";
        break;
    default:
        number.pszWhy = "is not a number";
        break;
    }
    return number;
}

namespace
{
// Where the reader counts a text's offsets from: after a UTF-8 byte order mark.
size_t TextBase(const std::string& text)
{
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

// Whether v was read from a text (where it lies there).
bool IsFromText(const Json::Value& v)
{
    return v.getOffsetStart() >= 0 && v.getOffsetLimit() > v.getOffsetStart();
}

std::string Said(const Json::Value& v, const std::string& sWritten, const char* pszOtherwise)
{
    const rvGLTFNumber number = rvGLTFNumberOf(v);
    return sWritten + " " + (number.bWhole || number.bAbsent ? pszOtherwise : number.pszWhy);
}
} // namespace

std::string rvGLTFWritten(const Json::Value& v, const std::string& text)
{
    const size_t nBase = TextBase(text);
    const ptrdiff_t nStart = v.getOffsetStart(), nLimit = v.getOffsetLimit();
    // A number's text is its digits, sign, point and exponent: nothing to escape.
    if (v.isNumeric() && IsFromText(v) && nLimit - nStart > 40 && nBase + size_t(nLimit) <= text.size())
        return text.substr(nBase + size_t(nStart), 37) + "...";
    return rvJson::Written(v, text);
}

void rvGLTFKeptText::Keep(const Json::Value& object, std::initializer_list<const char*> keys,
                          const std::string& text)
{
    if (!object.isObject()) return;
    const size_t nBase = TextBase(text);
    for (const char* pszKey : keys)
    {
        const Json::Value& v = rvJson::Member(object, pszKey);
        if (!IsFromText(v) || nBase + size_t(v.getOffsetLimit()) > text.size()) continue;
        const ptrdiff_t nStart = v.getOffsetStart();
        const size_t nLength = size_t(v.getOffsetLimit() - nStart);
        if (v.type() == Json::intValue || v.type() == Json::uintValue)
        {
            // Written as the integer it holds (not -0): said as its value says it.
            const std::string sInteger = v.type() == Json::intValue ? std::to_string(v.asLargestInt())
                                                                    : std::to_string(v.asLargestUInt());
            if (text.compare(nBase + size_t(nStart), nLength, sInteger) == 0) continue;
        }
        m_Kept[nStart] = rvGLTFWritten(v, text);
    }
}

std::string rvGLTFKeptText::Of(const Json::Value& v) const
{
    if (IsFromText(v))
    {
        const auto kept = m_Kept.find(v.getOffsetStart());
        if (kept != m_Kept.end()) return kept->second;
    }
    if (v.type() == Json::intValue) return std::to_string(v.asLargestInt());
    if (v.type() == Json::uintValue) return std::to_string(v.asLargestUInt());
    return rvJson::Shown(v);
}

std::string rvGLTFNumberSaid(const Json::Value& v, const std::string& text, const char* pszOtherwise)
{
    return Said(v, rvGLTFWritten(v, text), pszOtherwise);
}

std::string rvGLTFNumberSaid(const Json::Value& v, const rvGLTFKeptText& kept, const char* pszOtherwise)
{
    return Said(v, kept.Of(v), pszOtherwise);
}

namespace
{
// Whether the number of JSON's form at [p, pEnd) is past what a double holds: read from its text, its
// value rounds to an infinity (one that rounds to 0 is below it and is read as 0).
bool PastDouble(const char* p, const char* pEnd)
{
    double d = 0;
    const std::from_chars_result read = std::from_chars(p, pEnd, d);
    if (read.ec != std::errc::result_out_of_range || read.ptr != pEnd) return false;
    // Past or below: the power of ten of its first digit that is not 0, from where it lies about
    // the point and its exponent (which may be of any length: held short of overflowing).
    const char* q = p + (*p == '-');
    int64_t nPower = 0;
    bool bFound = false, bPoint = false;
    for (; q < pEnd && *q != 'e' && *q != 'E'; ++q)
    {
        if (*q == '.')
            bPoint = true;
        else if (!bFound && *q != '0')
        {
            bFound = true;
            nPower = bPoint ? nPower - 1 : 0;
        }
        else if (bFound && !bPoint)
            ++nPower;
        else if (!bFound && bPoint)
            --nPower;
    }
    if (!bFound) return false;
    if (q < pEnd)
    {
        ++q;
        const bool bNegative = *q == '-';
        q += *q == '-' || *q == '+';
        int64_t nExponent = 0;
        for (; q < pEnd; ++q)
            nExponent = std::min<int64_t>(nExponent * 10 + (*q - '0'), int64_t(1) << 40);
        nPower += bNegative ? -nExponent : nExponent;
    }
    return nPower > 0;
}

// The numbers past what a double holds of a JSON text (from nBase): where each lies, and its length.
// Strings and comments (which the JSON parser takes) are passed over.
std::vector<std::pair<size_t, size_t>> PastDoubleNumbers(const std::string& text, size_t nBase)
{
    std::vector<std::pair<size_t, size_t>> past;
    const size_t n = text.size();
    const auto isNumberByte = [](char c)
    { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; };
    for (size_t i = nBase; i < n;)
    {
        const char c = text[i];
        if (c == '"')
        {
            for (++i; i < n && text[i] != '"'; i += text[i] == '\\' ? 2 : 1)
            {
            }
            ++i;
        }
        else if (c == '/' && i + 1 < n && text[i + 1] == '/')
            i = std::min(text.find_first_of("\r\n", i), n);
        else if (c == '/' && i + 1 < n && text[i + 1] == '*')
            i = std::min(text.find("*/", i + 2), n - 2) + 2;
        else if (c == '-' || (c >= '0' && c <= '9'))
        {
            size_t j = i + 1;
            while (j < n && isNumberByte(text[j]))
                ++j;
            // One past a double is at least as long as 1e309, and stands as a null of its length.
            if (j - i >= 5 && PastDouble(text.data() + i, text.data() + j)) past.emplace_back(i, j - i);
            i = j;
        }
        else
            ++i;
    }
    return past;
}
} // namespace

bool rvGLTFParseJson(std::string& text, Json::Value* pRoot, std::string* pWhy, bool* pbPastDouble)
{
    *pbPastDouble = false;
    // A text the parser reads whole holds no such number: it is not looked through.
    if (rvJson::ParseString(text, pRoot, pWhy)) return true;
    const size_t nBase = TextBase(text);
    const std::vector<std::pair<size_t, size_t>> past = PastDoubleNumbers(text, nBase);
    if (past.empty()) return false;
    // Each stands as a null of its length while the text is parsed, then is put back.
    std::vector<std::string> aWritten;
    aWritten.reserve(past.size());
    for (const auto& number : past)
    {
        aWritten.push_back(text.substr(number.first, number.second));
        text.replace(number.first, number.second, "null" + std::string(number.second - 4, ' '));
    }
    *pRoot = Json::Value();
    const bool bParsed = rvJson::ParseString(text, pRoot, pWhy);
    for (size_t k = 0; k < past.size(); ++k)
        text.replace(past[k].first, past[k].second, aWritten[k]);
    if (!bParsed) return false;
    // Each null standing for one becomes the infinity of its sign, where the text writes it.
    std::unordered_map<ptrdiff_t, size_t> byStart; // the number by its first byte, as offsets count
    for (size_t k = 0; k < past.size(); ++k)
        byStart.emplace(ptrdiff_t(past[k].first - nBase), k);
    std::vector<Json::Value*> stack{pRoot};
    size_t nFound = 0;
    while (!stack.empty() && nFound < past.size())
    {
        Json::Value* p = stack.back();
        stack.pop_back();
        if (p->isArray() || p->isObject())
        {
            for (Json::Value& child : *p)
                stack.push_back(&child);
            continue;
        }
        const auto number = byStart.find(p->getOffsetStart());
        if (!p->isNull() || number == byStart.end()) continue;
        const size_t k = number->second;
        const ptrdiff_t nStart = p->getOffsetStart();
        *p = Json::Value(aWritten[k][0] == '-' ? -HUGE_VAL : HUGE_VAL);
        p->setOffsetStart(nStart);
        p->setOffsetLimit(nStart + ptrdiff_t(past[k].second));
        ++nFound;
    }
    *pbPastDouble = true;
    return true;
}

namespace
{
using rvJson::Member;

// An integer field of a model's JSON, and whether the parser refuses the whole model for a fault of
// its form (bRequired; an unsigned one, bUnsigned, for a negative integer too), or the load does not
// read it (bUnread: what is not drawn, and a buffer view's target).
struct Field
{
    const char* pszKey;
    bool bRequired = false;
    bool bUnsigned = false;
    bool bUnread = false;
};

// Where a field lies ("accessor 3 sparse indices "), made into text only when a fault is named: a
// model may hold millions of places.
struct Place
{
    const Place* pOuter = nullptr;
    const char* pszWhat = nullptr; // null: the model's root
    int64_t nIndex = -1;           // -1: none

    std::string Said() const
    {
        if (!pszWhat) return std::string();
        std::string s = (pOuter ? pOuter->Said() : std::string()) + pszWhat;
        if (nIndex >= 0) s += " " + std::to_string(nIndex);
        return s + " ";
    }
};

// The integer fields of a model's JSON, walked in one place.
class NumberWalk
{
public:
    NumberWalk(Json::Value& root, const std::string& text) : m_Root(root), m_Text(text) {}

    // The numbers past what a double holds met in the integer fields the load reads, by where they
    // lie: the load names them by the rule.
    const std::unordered_set<ptrdiff_t>& PastDoubleRead() const { return m_aPastDoubleRead; }

    // Rewrites the whole numbers; returns the first fault that refuses the model, or empty.
    std::string Read()
    {
        Values(m_Root, {{"scene"}}, Place());
        Each("scenes", "scene", [&](Json::Value& scene, const Place& at) { List(scene, "nodes", at); });
        Each("nodes", "node",
             [&](Json::Value& node, const Place& at)
             {
                 Values(node, {{"camera"}, {"skin"}, {"mesh"}}, at);
                 List(node, "children", at);
             });
        Each("meshes", "mesh",
             [&](Json::Value& mesh, const Place& at)
             {
                 Items(mesh, "primitives", "primitive", at,
                       [&](Json::Value& primitive, const Place& primitiveAt)
                       {
                           Values(primitive, {{"indices"}, {"material"}, {"mode"}}, primitiveAt);
                           AllValues(primitive, "attributes", primitiveAt);
                           Items(primitive, "targets", "target", primitiveAt,
                                 [&](Json::Value& target, const Place&) { AllValues(target, primitiveAt); });
                       });
             });
        Each(
            "accessors", "accessor",
            [&](Json::Value& accessor, const Place& at)
            {
                Values(accessor,
                       {{"bufferView"}, {"byteOffset"}, {"componentType", true, true}, {"count", true, true}},
                       at);
                if (!Member(accessor, "sparse").isObject()) return;
                Json::Value& sparse = accessor["sparse"];
                const Place sparseAt{&at, "sparse"};
                Values(sparse, {{"count", true}}, sparseAt);
                if (Member(sparse, "indices").isObject())
                    Values(sparse["indices"], {{"bufferView", true}, {"byteOffset"}, {"componentType", true}},
                           Place{&sparseAt, "indices"});
                if (Member(sparse, "values").isObject())
                    Values(sparse["values"], {{"bufferView", true}, {"byteOffset"}},
                           Place{&sparseAt, "values"});
            });
        Each("bufferViews", "buffer view",
             [&](Json::Value& view, const Place& at)
             {
                 Values(view,
                        {{"buffer", true},
                         {"byteOffset"},
                         {"byteLength", true, true},
                         {"byteStride"},
                         {"target", false, false, true}},
                        at);
             });
        Each("buffers", "buffer",
             [&](Json::Value& buffer, const Place& at) { Values(buffer, {{"byteLength"}}, at); });
        Each("skins", "skin",
             [&](Json::Value& skin, const Place& at)
             {
                 Values(skin, {{"inverseBindMatrices"}, {"skeleton"}}, at);
                 List(skin, "joints", at);
             });
        Each("animations", "animation",
             [&](Json::Value& animation, const Place& at)
             {
                 Items(animation, "channels", "channel", at,
                       [&](Json::Value& channel, const Place& channelAt)
                       {
                           Values(channel, {{"sampler"}}, channelAt);
                           if (Member(channel, "target").isObject())
                               Values(channel["target"], {{"node"}}, channelAt);
                       });
                 Items(animation, "samplers", "sampler", at,
                       [&](Json::Value& sampler, const Place& samplerAt) {
                           Values(sampler, {{"input"}, {"output"}}, samplerAt);
                       });
             });
        // What is not drawn is read as the parser reads it, whole numbers as integers too.
        m_bUnread = true;
        Each("images", "image",
             [&](Json::Value& image, const Place& at) { Values(image, {{"bufferView"}}, at); });
        Each("textures", "texture",
             [&](Json::Value& texture, const Place& at) {
                 Values(texture, {{"sampler"}, {"source"}}, at);
             });
        Each("samplers", "sampler",
             [&](Json::Value& sampler, const Place& at) {
                 Values(sampler, {{"magFilter"}, {"minFilter"}, {"wrapS"}, {"wrapT"}}, at);
             });
        Each("materials", "material",
             [&](Json::Value& material, const Place& at)
             {
                 const auto texture = [&](Json::Value& owner, const char* pszKey)
                 {
                     if (Member(owner, pszKey).isObject())
                         Values(owner[pszKey], {{"index"}, {"texCoord"}}, at);
                 };
                 for (const char* pszKey : {"normalTexture", "occlusionTexture", "emissiveTexture"})
                     texture(material, pszKey);
                 if (!Member(material, "pbrMetallicRoughness").isObject()) return;
                 for (const char* pszKey : {"baseColorTexture", "metallicRoughnessTexture"})
                     texture(material["pbrMetallicRoughness"], pszKey);
             });
        m_bUnread = false;
        return m_sRefused;
    }

private:
    // Each element of root's list pszList that is an object, with its place ("accessor 3 ").
    template <class Visit> void Each(const char* pszList, const char* pszWhat, Visit visit)
    {
        Items(m_Root, pszList, pszWhat, Place(), visit);
    }
    template <class Visit>
    void Items(Json::Value& owner, const char* pszList, const char* pszWhat, const Place& at, Visit visit)
    {
        if (!Member(owner, pszList).isArray()) return;
        Json::Value& list = owner[pszList];
        for (Json::ArrayIndex i = 0; i < list.size(); ++i)
            if (list[i].isObject()) visit(list[i], Place{&at, pszWhat, int64_t(i)});
    }
    void Values(Json::Value& owner, std::initializer_list<Field> fields, const Place& at)
    {
        for (const Field& field : fields)
            if (owner.isMember(field.pszKey)) Number(owner[field.pszKey], field, at);
    }
    // Every member of owner's object pszKey (a primitive's attributes), or of owner itself.
    void AllValues(Json::Value& owner, const char* pszKey, const Place& at)
    {
        if (Member(owner, pszKey).isObject()) AllValues(owner[pszKey], at);
    }
    void AllValues(Json::Value& object, const Place& at)
    {
        if (!object.isObject()) return;
        for (const std::string& sName : object.getMemberNames())
            Number(object[sName], Field{""}, at);
    }
    void List(Json::Value& owner, const char* pszKey, const Place& at)
    {
        if (!Member(owner, pszKey).isArray()) return;
        for (Json::Value& item : owner[pszKey])
            Number(item, Field{""}, at);
    }
    void Number(Json::Value& v, const Field& field, const Place& at)
    {
        if (v.type() == Json::realValue && std::isinf(v.asDouble()) && !field.bUnread && !m_bUnread)
            m_aPastDoubleRead.insert(v.getOffsetStart());
        const rvGLTFNumber number = rvGLTFNumberOf(v);
        if (number.bWhole && v.type() == Json::realValue)
        {
            // The integer it is, where the text writes it.
            const ptrdiff_t nStart = v.getOffsetStart(), nLimit = v.getOffsetLimit();
            v = Json::Value(Json::UInt64(number.n));
            v.setOffsetStart(nStart);
            v.setOffsetLimit(nLimit);
            return;
        }
        const bool bInteger = v.type() == Json::intValue || v.type() == Json::uintValue;
        if (number.bWhole || number.bAbsent || !field.bRequired || (bInteger && !field.bUnsigned) ||
            !m_sRefused.empty())
            return;
        m_sRefused = "is not a glTF model: " + at.Said() + field.pszKey + " " + rvGLTFWritten(v, m_Text) +
                     " " + number.pszWhy;
    }

    Json::Value& m_Root;
    const std::string& m_Text;
    std::string m_sRefused;
    bool m_bUnread = false; // the lists walked are not drawn
    std::unordered_set<ptrdiff_t> m_aPastDoubleRead;
};

// A key of the model's JSON as a place says it: cut when long, escaped.
std::string KeySaid(const std::string& sKey)
{
    return sKey.size() <= 40 ? rvEscaped(sKey)
                             : rvEscaped(sKey.substr(0, rvJson::Utf8Prefix(sKey, 37))) + "...";
}

// The reader's word for an element of a list of the model's JSON, by the list's key ("nodes" 3 is
// "node 3"); a list it has no word for says its key ("lights 0").
std::string ElementSaid(const std::string& sList, Json::ArrayIndex i)
{
    static const char* const s_apszWords[][2] = {{"accessors", "accessor"}, {"bufferViews", "buffer view"},
                                                 {"buffers", "buffer"},     {"meshes", "mesh"},
                                                 {"nodes", "node"},         {"scenes", "scene"},
                                                 {"skins", "skin"},         {"animations", "animation"},
                                                 {"materials", "material"}, {"textures", "texture"},
                                                 {"images", "image"},       {"samplers", "sampler"},
                                                 {"cameras", "camera"},     {"primitives", "primitive"},
                                                 {"channels", "channel"},   {"targets", "target"}};
    for (const auto& word : s_apszWords)
        if (sList == word[0]) return std::string(word[1]) + " " + std::to_string(i);
    return KeySaid(sList) + " " + std::to_string(i);
}

// A node whose pose cannot be known goes without its mesh and children: where it and what hangs from
// it lie is unknown.
void DropWhatHangsFrom(Json::Value& node)
{
    node.removeMember("mesh");
    node.removeMember("children");
}

// Names each number past what a double holds in root outside the integer fields the load reads
// (aRead: by where they lie) by its place, as the file writes it; a node whose pose holds one goes
// without its mesh and children.
void NamePastDouble(Json::Value& root, const std::string& text, const std::unordered_set<ptrdiff_t>& aRead,
                    std::vector<std::pair<std::string, std::string>>& aNamed)
{
    // The containers from the root down to the value looked at, each with the child taken.
    struct Level
    {
        Json::Value* pContainer;
        Json::ValueIterator it;
    };
    std::vector<Level> path;
    std::vector<Json::ArrayIndex> aSpoiled; // nodes
    const auto down = [&](Json::Value& container)
    {
        if (container.begin() != container.end()) path.push_back(Level{&container, container.begin()});
    };
    down(root);
    while (!path.empty())
    {
        Level& level = path.back();
        if (level.it == level.pContainer->end())
        {
            path.pop_back();
            if (!path.empty()) ++path.back().it;
            continue;
        }
        Json::Value& v = *level.it;
        if (v.isArray() || v.isObject())
        {
            if (v.begin() != v.end())
                down(v);
            else
                ++level.it;
            continue;
        }
        if (v.type() == Json::realValue && std::isinf(v.asDouble()) && !aRead.count(v.getOffsetStart()))
        {
            // Its place: each key on the way, a list's element by the list's word; not the element
            // of the list that holds the number itself (a translation's x).
            std::string sPlace;
            for (size_t k = 0; k < path.size(); ++k)
            {
                const bool bList = path[k].pContainer->isArray();
                if (bList && k + 1 == path.size()) break;
                std::string sPart;
                if (!bList)
                    sPart = KeySaid(path[k].it.name());
                else if (k > 0 && !path[k - 1].pContainer->isArray())
                {
                    // The key that named the list is said with its element.
                    sPlace.erase(sPlace.size() - KeySaid(path[k - 1].it.name()).size() - 1);
                    sPart = ElementSaid(path[k - 1].it.name(), path[k].it.index());
                }
                else
                    sPart = std::to_string(path[k].it.index());
                sPlace += sPart + " ";
            }
            const std::string sWritten = sPlace + rvGLTFWritten(v, text);
            aNamed.emplace_back(sWritten, sWritten + " is past what a number holds");
            // A node's pose: nodes, the node, its translation, rotation, scale or matrix, the number.
            static const char* const s_apszPose[] = {"translation", "rotation", "scale", "matrix"};
            if (path.size() == 4 && path[0].it.name() == "nodes" && path[1].pContainer->isArray() &&
                path[2].pContainer->isObject() &&
                std::any_of(std::begin(s_apszPose), std::end(s_apszPose),
                            [&](const char* pszKey) { return path[2].it.name() == pszKey; }))
                aSpoiled.push_back(path[1].it.index());
        }
        ++level.it;
    }
    for (const Json::ArrayIndex i : aSpoiled)
        DropWhatHangsFrom(root["nodes"][i]);
}
} // namespace

std::string rvGLTFReadNumbers(Json::Value& root, const std::string& text, bool bPastDouble,
                              std::vector<std::pair<std::string, std::string>>& aNamed)
{
    NumberWalk walk(root, text);
    const std::string sRefused = walk.Read();
    if (sRefused.empty() && bPastDouble) NamePastDouble(root, text, walk.PastDoubleRead(), aNamed);
    return sRefused;
}

rvGLTFParserStandIns::rvGLTFParserStandIns(Json::Value& root, bool bPastDouble)
{
    const auto standIn = [&](Json::Value& v, const Json::Value& as)
    {
        m_aSaved.emplace_back(&v, v);
        v = as;
    };
    const Json::Value& accessors = rvJson::Member(root, "accessors");
    for (Json::ArrayIndex i = 0; accessors.isArray() && i < accessors.size(); ++i)
    {
        Json::Value& accessor = root["accessors"][i];
        const rvGLTFNumber type = rvGLTFNumberOf(rvJson::Member(accessor, "componentType"));
        if (type.bWhole && (type.n < 5120 || type.n > 5130)) standIn(accessor["componentType"], 5126);
    }
    if (!bPastDouble) return;
    std::vector<Json::Value*> stack{&root};
    while (!stack.empty())
    {
        Json::Value* p = stack.back();
        stack.pop_back();
        if (p->isArray() || p->isObject())
            for (Json::Value& child : *p)
                stack.push_back(&child);
        else if (p->type() == Json::realValue && std::isinf(p->asDouble()))
            standIn(*p, 0);
    }
}

rvGLTFParserStandIns::~rvGLTFParserStandIns()
{
    for (auto& saved : m_aSaved)
        saved.first->swap(saved.second);
}

void rvGLTFDropBadReferences(Json::Value& root, const std::string& text,
                             std::vector<std::pair<std::string, std::string>>& aDropped)
{
    using rvJson::Member;
    const auto count = [&](const char* pszList)
    {
        const Json::Value& list = Member(root, pszList);
        return list.isArray() ? uint64_t(list.size()) : 0;
    };
    const uint64_t nNodes = count("nodes"), nMeshes = count("meshes"), nSkins = count("skins"),
                   nCameras = count("cameras"), nScenes = count("scenes"), nMaterials = count("materials");
    // Whether v, where it names one of nCount, is dropped: it is not a whole number the parser holds
    // as written (one of an int's), or (bPast) lies past them.
    const auto bad = [](const Json::Value& v, uint64_t nCount, bool bPast)
    {
        const rvGLTFNumber number = rvGLTFNumberOf(v);
        return !number.WholeUpTo(INT_MAX) || (bPast && number.n >= nCount);
    };
    const auto said = [&](const std::string& sWhere, const char* pszWhat, const Json::Value& v)
    {
        aDropped.emplace_back(sWhere + pszWhat + " " + rvGLTFWritten(v, text),
                              sWhere + pszWhat + " " + rvGLTFNumberSaid(v, text));
    };
    // Drops the member of object that names one of nCount badly.
    const auto member = [&](Json::Value& object, const char* pszKey, uint64_t nCount, bool bPast,
                            const std::string& sWhere, const char* pszWhat)
    {
        const Json::Value& v = Member(object, pszKey);
        if (rvGLTFNumberOf(v).bAbsent || !bad(v, nCount, bPast)) return;
        said(sWhere, pszWhat, v);
        object.removeMember(pszKey);
    };
    // Drops the elements of object's list that name one of nCount badly (or, bNone, makes them -1:
    // the others keep their places).
    const auto list = [&](Json::Value& object, const char* pszKey, uint64_t nCount, bool bPast, bool bNone,
                          const std::string& sWhere, const char* pszWhat)
    {
        if (!Member(object, pszKey).isArray()) return;
        Json::Value& items = object[pszKey];
        Json::Value kept(Json::arrayValue);
        bool bDropped = false;
        for (Json::Value& item : items)
            if (!bad(item, nCount, bPast))
                kept.append(item);
            else
            {
                said(sWhere, pszWhat, item);
                bDropped = true;
                if (bNone) kept.append(-1);
            }
        if (bDropped) items.swap(kept);
    };
    if (root.isMember("scene")) member(root, "scene", nScenes, false, "", "scene");
    for (Json::ArrayIndex i = 0; i < nScenes; ++i)
    {
        if (!root["scenes"][i].isObject()) continue;
        const std::string sScene = "scene " + std::to_string(i);
        // A scene lists its roots or leaves them out: an empty list shows nothing.
        const Json::Value& roots = Member(root["scenes"][i], "nodes");
        if (roots.isArray() && roots.empty()) aDropped.emplace_back(sScene, sScene + " has no nodes");
        list(root["scenes"][i], "nodes", nNodes, false, false, sScene + " ", "node");
    }
    for (Json::ArrayIndex i = 0; i < nNodes; ++i)
    {
        Json::Value& node = root["nodes"][i];
        if (!node.isObject()) continue;
        const std::string sNode = "node " + std::to_string(i) + " ";
        // A node is posed by its matrix or by its translation, rotation and scale: given both, which
        // one holds is not known.
        std::vector<const char*> apszParts;
        for (const char* pszPart : {"translation", "rotation", "scale"})
            if (node.isMember(pszPart)) apszParts.push_back(pszPart);
        if (node.isMember("matrix") && !apszParts.empty())
        {
            std::string sParts;
            for (size_t k = 0; k < apszParts.size(); ++k)
                sParts += std::string(k == 0                      ? "a "
                                      : k + 1 == apszParts.size() ? " and a "
                                                                  : ", a ") +
                          apszParts[k];
            aDropped.emplace_back(sNode + "matrix",
                                  sNode + "has both a matrix and " + sParts + ": where it lies is not known");
            DropWhatHangsFrom(node);
        }
        list(node, "children", nNodes, false, false, sNode, "child");
        member(node, "mesh", nMeshes, false, sNode, "mesh");
        member(node, "skin", nSkins, true, sNode, "skin");
        member(node, "camera", nCameras, true, sNode, "camera");
    }
    for (Json::ArrayIndex i = 0; i < nMeshes; ++i)
        for (Json::ArrayIndex k = 0;
             root["meshes"][i]["primitives"].isArray() && k < root["meshes"][i]["primitives"].size(); ++k)
            if (root["meshes"][i]["primitives"][k].isObject())
                member(root["meshes"][i]["primitives"][k], "material", nMaterials, true,
                       "mesh " + std::to_string(i) + " primitive " + std::to_string(k) + " ", "material");
    for (Json::ArrayIndex i = 0; i < nSkins; ++i)
    {
        Json::Value& skin = root["skins"][i];
        if (!skin.isObject()) continue;
        const std::string sSkin = "skin " + std::to_string(i) + " ";
        list(skin, "joints", nNodes, true, true, sSkin, "joint");
        member(skin, "skeleton", nNodes, true, sSkin, "skeleton");
    }
    for (Json::ArrayIndex a = 0; a < count("animations"); ++a)
    {
        Json::Value& animation = root["animations"][a];
        if (!Member(animation, "channels").isArray()) continue;
        // A channel whose sampler or node the parser would hold otherwise is skipped whole (the
        // parser takes neither as absent).
        Json::Value kept(Json::arrayValue);
        Json::ArrayIndex c = 0;
        for (Json::Value& channel : animation["channels"])
        {
            const std::string sChannel =
                "animation " + std::to_string(a) + " channel " + std::to_string(c++) + " ";
            const Json::Value& sampler = Member(channel, "sampler");
            const Json::Value& node = Member(Member(channel, "target"), "node");
            if (!rvGLTFNumberOf(sampler).bAbsent && bad(sampler, 0, false))
                said(sChannel, "sampler", sampler);
            else if (!rvGLTFNumberOf(node).bAbsent && bad(node, 0, false))
                said(sChannel, "node", node);
            else
                kept.append(channel);
        }
        if (kept.size() != animation["channels"].size()) animation["channels"].swap(kept);
    }
}
