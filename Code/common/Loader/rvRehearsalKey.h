#pragma once
// The writing of keys that tell effects and their drivers apart: the rehearsal's plan and copy keys
// (rvRehearsal.h) and a driver's own (NoneDriver::AppendKey). Below both: it knows an object's saved
// members (rvpersist) and nothing of effects, drivers or timelines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class rvpersist;

namespace rvRehearsal
{
// The strings of the keys below, each known by a number (the same text, the same number): a key
// holds the number, not a copy of the text (2,000 captions of 75,000 bytes made keys of 900 MB).
// It points at the strings it numbered, which must stay as they are while it lives.
class KeyTexts
{
public:
    size_t Number(const std::string& s);

private:
    std::unordered_map<std::string_view, size_t> _mNumbers;
};

// The writing of keys (the plan's, CopyKey's and a driver's own, NoneDriver::AppendKey). Each
// value ends where its own bytes say, so that two different lists of values never make one key: a
// tag of its type first, then a switch's one byte, a number's four (its bits: two numbers are one
// when they are the same float), or a count and that many: a string's number among the texts, a
// list's entries (each written after it as these), bytes whole.
void AddSwitch(std::string& key, bool b);
void AddInt(std::string& key, int32_t n);
void AddNumber(std::string& key, float f);
void AddText(std::string& key, const std::string& s, KeyTexts& texts);
void AddBytes(std::string& key, const std::string& s);
void AddList(std::string& key, size_t nEntries);
// An object's registered members (rvpersist::Members) in order, every value its save writes of
// them, but the third field of a three-field list record: a key's id, which tells the keys of a
// list apart, not what they drive.
void AddMembers(const rvpersist& object, std::string& key, KeyTexts& texts);
} // namespace rvRehearsal
