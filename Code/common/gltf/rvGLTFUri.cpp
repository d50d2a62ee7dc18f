#include "rvGLTFUri.h"

#include "rvEscape.h"
#include "rvStop.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace
{
int HexDigit(char c)
{
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

int Base64Digit(char c)
{
    return c >= 'A' && c <= 'Z'   ? c - 'A'
           : c >= 'a' && c <= 'z' ? c - 'a' + 26
           : c >= '0' && c <= '9' ? c - '0' + 52
           : c == '+'             ? 62
           : c == '/'             ? 63
                                  : -1;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Whether s is a token of a media type (RFC 2045): one character or more, none a blank, a control
// or one of ()<>@,;:\"/[]?=.
bool IsToken(std::string_view s)
{
    if (s.empty()) return false;
    for (const char c : s)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f ||
            std::string_view("()<>@,;:\\\"/[]?=").find(c) != std::string_view::npos)
            return false;
    return true;
}
} // namespace

size_t rvGLTFDecodeUri(const std::string& uri, bool bPlusIsBlank, std::string* psName)
{
    psName->clear();
    for (size_t i = 0; i < uri.size(); ++i)
        if (uri[i] == '%')
        {
            const int hi = i + 1 < uri.size() ? HexDigit(uri[i + 1]) : -1;
            const int lo = hi >= 0 && i + 2 < uri.size() ? HexDigit(uri[i + 2]) : -1;
            if (lo < 0) return i;
            *psName += char(hi << 4 | lo);
            i += 2;
        }
        else
            *psName += bPlusIsBlank && uri[i] == '+' ? ' ' : uri[i];
    return std::string::npos;
}

std::string rvGLTFUriScheme(std::string_view uri)
{
    if (uri.empty() || !std::isalpha(static_cast<unsigned char>(uri[0]))) return std::string();
    for (size_t i = 1; i < uri.size(); ++i)
    {
        const char c = uri[i];
        if (c == ':') return Lower(std::string(uri.substr(0, i)));
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') break;
    }
    return std::string();
}

std::string rvGLTFUriPath(const std::string& uri)
{
    return uri.substr(0, uri.find_first_of("?#"));
}

namespace
{
// The characters of a data URI's data from byte nFrom, its escapes decoded, each handed to
// put(c, n) with its place n among them (put returns false to end the walk); a stop is looked at
// after each step of kGLTFDataUriStep bytes. Returns the byte of the first "%" that starts no
// escape, or npos; *pbStopped tells a walk a stop ended.
template <class Put> size_t WalkData(std::string_view uri, size_t nFrom, bool* pbStopped, Put put)
{
    *pbStopped = false;
    size_t nNextLook = nFrom + kGLTFDataUriStep, n = 0;
    for (size_t i = nFrom; i < uri.size(); ++i, ++n)
    {
        if (i >= nNextLook)
        {
            if (rvStop::Requested())
            {
                *pbStopped = true;
                return std::string::npos;
            }
            nNextLook = i + kGLTFDataUriStep;
        }
        char c = uri[i];
        if (c == '%')
        {
            const int hi = i + 1 < uri.size() ? HexDigit(uri[i + 1]) : -1;
            const int lo = hi >= 0 && i + 2 < uri.size() ? HexDigit(uri[i + 2]) : -1;
            if (lo < 0) return i;
            c = char(hi << 4 | lo);
            i += 2;
        }
        if (!put(c, n)) break;
    }
    return std::string::npos;
}
} // namespace

bool rvGLTFDataUriBytes(std::string_view uri, std::vector<unsigned char>* pBytes, std::string* psWhy,
                        uint64_t nMaxBytes, bool* pbStopped)
{
    pBytes->clear();
    bool bStopped = false;
    if (pbStopped) *pbStopped = false;
    const auto stopped = [&]
    {
        pBytes->clear();
        pBytes->shrink_to_fit();
        if (pbStopped) *pbStopped = true;
        *psWhy = "was not decoded: a stop was asked for";
        return false;
    };
    const size_t nComma = uri.find(',');
    if (rvGLTFUriScheme(uri) != "data" || nComma == std::string::npos)
    {
        *psWhy = "is a data URI with no \",\" before its data";
        return false;
    }
    // Its header as RFC 2397 writes it: [type "/" subtype] *(";" attribute "=" value) [";base64"].
    // A parameter holds a "=", and ";base64" comes last: any other header is no data URI's (its data
    // is not read as text).
    const std::string_view header = uri.substr(5, nComma - 5);
    // Its media type is none, or a type and a subtype ("application/octet-stream").
    const std::string_view mediaType = header.substr(0, header.find(';'));
    const size_t nSlash = mediaType.find('/');
    if (!mediaType.empty() && (nSlash == std::string_view::npos || !IsToken(mediaType.substr(0, nSlash)) ||
                               !IsToken(mediaType.substr(nSlash + 1))))
    {
        *psWhy =
            "is not a data URI: its media type " + rvQuoted(mediaType) + " is not of the form type/subtype";
        return false;
    }
    bool bBase64 = false;
    for (size_t nAt = header.find(';'); nAt != std::string_view::npos;)
    {
        const size_t nEnd = std::min(header.find(';', nAt + 1), header.size());
        const std::string_view parameter = header.substr(nAt + 1, nEnd - nAt - 1);
        const size_t nNext = nEnd < header.size() ? nEnd : std::string_view::npos;
        if (Lower(std::string(parameter)) == "base64")
        {
            if (nNext != std::string_view::npos)
            {
                const std::string_view after = header.substr(nNext + 1);
                *psWhy = "is not a data URI: \";base64\" comes before its parameter " +
                         rvQuoted(after.substr(0, after.find(';'))) + " (it comes last)";
                return false;
            }
            bBase64 = true;
        }
        else if (parameter.find('=') == std::string_view::npos)
        {
            *psWhy = "is not a data URI: its parameter " + rvQuoted(parameter) + " has no \"=\"";
            return false;
        }
        nAt = nNext;
    }
    // First its escapes are checked and its characters counted, the last two kept (the padding):
    // what it holds is known, and bounded, before anything is held.
    uint64_t nChars = 0;
    char aLast[2] = {0, 0};
    const size_t nBad = WalkData(uri, nComma + 1, &bStopped,
                                 [&](char c, size_t)
                                 {
                                     aLast[0] = aLast[1];
                                     aLast[1] = c;
                                     ++nChars;
                                     return true;
                                 });
    if (bStopped) return stopped();
    if (nBad != std::string::npos)
    {
        *psWhy = "has a bad percent escape " + rvQuoted(std::string(uri.substr(nBad, 3))) +
                 " (a \"%\" is followed by two hex digits)";
        return false;
    }
    // Four digits of six bits make three bytes; up to two "=" pad the last group.
    const uint64_t nPad = !bBase64 || nChars == 0 || aLast[1] != '=' ? 0
                          : nChars >= 2 && aLast[0] == '='           ? 2
                                                                     : 1;
    const uint64_t nDigits = nChars - nPad;
    const uint64_t nHeld = bBase64 ? nDigits / 4 * 3 + (nDigits % 4 >= 2 ? nDigits % 4 - 1 : 0) : nChars;
    if (nHeld > nMaxBytes)
    {
        *psWhy = "is a data URI of " + std::to_string(nHeld) + " bytes, more than the " +
                 std::to_string(nMaxBytes) + " a data URI may hold";
        return false;
    }
    pBytes->reserve(size_t(nHeld));
    if (!bBase64)
    {
        WalkData(uri, nComma + 1, &bStopped,
                 [&](char c, size_t)
                 {
                     pBytes->push_back((unsigned char)c);
                     return true;
                 });
        return bStopped ? stopped() : true;
    }
    uint32_t nBits = 0;
    size_t nBadAt = std::string::npos;
    char cBad = 0;
    WalkData(uri, nComma + 1, &bStopped,
             [&](char c, size_t n)
             {
                 if (n >= nDigits) return false;
                 const int d = Base64Digit(c);
                 if (d < 0)
                 {
                     nBadAt = n;
                     cBad = c;
                     return false;
                 }
                 nBits = nBits << 6 | uint32_t(d);
                 if (n % 4 == 3)
                 {
                     pBytes->push_back((unsigned char)(nBits >> 16));
                     pBytes->push_back((unsigned char)(nBits >> 8));
                     pBytes->push_back((unsigned char)nBits);
                     nBits = 0;
                 }
                 return true;
             });
    if (bStopped) return stopped();
    if (nBadAt != std::string::npos)
    {
        pBytes->clear();
        *psWhy = "is a data URI whose base64 data holds " + rvQuoted(std::string(1, cBad)) +
                 " at character " + std::to_string(nBadAt + 1);
        return false;
    }
    const uint64_t nLeft = nDigits % 4;
    if (nLeft == 1)
    {
        pBytes->clear();
        *psWhy = "is a data URI whose base64 data ends with one digit of a group";
        return false;
    }
    if (nLeft >= 2) pBytes->push_back((unsigned char)(nBits >> (nLeft == 2 ? 4 : 10)));
    if (nLeft == 3) pBytes->push_back((unsigned char)(nBits >> 2));
    return true;
}

bool rvGLTFCutDataUris(std::string_view text, rvGLTFCutJson* pCut, size_t nLongerThan)
{
    pCut->sText.clear();
    pCut->uris.clear();
    const auto stopped = [&]
    {
        pCut->sText.clear();
        pCut->uris.clear();
        return false;
    };
    size_t nCopied = 0, nNextLook = kGLTFDataUriStep;
    // Outside a string a JSON text holds no quote: each one found there opens a string, and the
    // first quote after it with an even count of "\" before it closes it.
    for (size_t nOpen = text.find('"'); nOpen != std::string_view::npos;)
    {
        size_t nClose = nOpen + 1;
        for (;; ++nClose)
        {
            nClose = text.find('"', nClose);
            if (nClose == std::string_view::npos) break;
            size_t nBackslashes = 0;
            while (text[nClose - 1 - nBackslashes] == '\\') ++nBackslashes;
            if (nBackslashes % 2 == 0) break;
        }
        if (nClose == std::string_view::npos) break; // a text cut short: the parser says where
        const std::string_view s = text.substr(nOpen + 1, nClose - nOpen - 1);
        bool bCut = s.size() >= nLongerThan && s.compare(0, 5, "data:") == 0;
        for (size_t i = 0; bCut && i < s.size(); ++i)
        {
            if (nOpen + 1 + i >= nNextLook)
            {
                if (rvStop::Requested()) return stopped();
                nNextLook += kGLTFDataUriStep;
            }
            const char c = s[i];
            bCut = c >= 0x20 && c <= 0x7e && c != '\\';
        }
        if (bCut)
        {
            pCut->sText.append(text, nCopied, nOpen - nCopied);
            pCut->uris.emplace(pCut->sText.size(), s);
            pCut->sText += "\"data:,\"";
            nCopied = nClose + 1;
        }
        if (nClose >= nNextLook)
        {
            if (rvStop::Requested()) return stopped();
            nNextLook = nClose + kGLTFDataUriStep;
        }
        nOpen = text.find('"', nClose + 1);
    }
    if (!pCut->uris.empty()) pCut->sText.append(text, nCopied, std::string_view::npos);
    return true;
}
