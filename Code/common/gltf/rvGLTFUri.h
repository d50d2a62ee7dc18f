#pragma once
// The URIs a glTF model names its buffers and images by, read as RFC 3986 reads them: a scheme
// ("data:", "file:", "http:") before the first ":" that comes before any "/", "?" or "#"; a path that
// ends at the first "?" or "#"; escapes of a "%" and two hex digits. A "data:" URI holds its bytes
// as RFC 2397 says: "data:" [type "/" subtype] *(";" attribute "=" value) [";base64"] "," and the
// data, percent-escaped, in base64 when ";base64" says so (the type and subtype tokens as RFC 2045
// writes them); a header of another form (a media type without its "/" or with two, a parameter
// without "=", ";base64" before another parameter) is no data URI's, and its data is not read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The name a URI decodes to, into *psName; when bPlusIsBlank, a "+" reads as a blank (as the glTF
// parser reads it, the form of a query). Returns the place of the first "%" that is not followed by
// two hex digits, or npos.
size_t rvGLTFDecodeUri(const std::string& uri, bool bPlusIsBlank, std::string* psName);

// The scheme of a URI, lower-cased, without its ":" ("" for a relative reference).
std::string rvGLTFUriScheme(std::string_view uri);

// The path of a relative reference: all before its first "?" or "#".
std::string rvGLTFUriPath(const std::string& uri);

// The most bytes a "data:" URI may hold, decoded: a larger buffer belongs in a file beside its model
// (base64 text takes four bytes for three, and the text is held while it is decoded).
constexpr uint64_t kGLTFMaxDataUriBytes = uint64_t(64) << 20;

// The bytes a "data:" URI holds, into *pBytes; false with why in *psWhy (a phrase after the URI)
// when it holds none the reader can read, or more than nMaxBytes (counted before any is decoded).
// Its text is read in steps of kGLTFDataUriStep bytes, a stop asked for (rvStop::Requested) heard
// between two: the decoding then ends, false with *pbStopped set (when given) and nothing held.
constexpr size_t kGLTFDataUriStep = size_t(1) << 20;
bool rvGLTFDataUriBytes(std::string_view uri, std::vector<unsigned char>* pBytes, std::string* psWhy,
                        uint64_t nMaxBytes = kGLTFMaxDataUriBytes, bool* pbStopped = nullptr);

// A model's JSON with its long data URIs taken out, so that what is parsed is the model's
// structure: a URI's characters are read once, in steps that hear a stop, and never copied.
// A string is taken out when it starts with "data:", holds at least kGLTFCutUriBytes characters
// and only printable ASCII but "\" (it reads as its own characters: a URI with an escape stays in
// the text); it is written "data:," in sText, and uris gives its characters in the text as read
// by the place of that string's opening quote in sText. When nothing is taken out, sText is
// empty: the text as read is what is parsed.
constexpr size_t kGLTFCutUriBytes = size_t(64) << 10;
struct rvGLTFCutJson
{
    std::string sText;
    std::unordered_map<size_t, std::string_view> uris;
};
// The cut of text into *pCut, whose views are into text. Returns false (and *pCut empty) when a
// stop was asked for (rvStop::Requested, looked at every kGLTFDataUriStep bytes).
bool rvGLTFCutDataUris(std::string_view text, rvGLTFCutJson* pCut, size_t nLongerThan = kGLTFCutUriBytes);
