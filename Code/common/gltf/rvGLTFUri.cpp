#include "rvGLTFUri.h"

#include "rvEscape.h"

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

std::string rvGLTFUriScheme(const std::string& uri)
{
    if (uri.empty() || !std::isalpha(static_cast<unsigned char>(uri[0]))) return std::string();
    for (size_t i = 1; i < uri.size(); ++i)
    {
        const char c = uri[i];
        if (c == ':') return Lower(uri.substr(0, i));
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') break;
    }
    return std::string();
}

std::string rvGLTFUriPath(const std::string& uri)
{
    return uri.substr(0, uri.find_first_of("?#"));
}

bool rvGLTFDataUriBytes(const std::string& uri, std::vector<unsigned char>* pBytes, std::string* psWhy)
{
    pBytes->clear();
    const size_t nComma = uri.find(',');
    if (rvGLTFUriScheme(uri) != "data" || nComma == std::string::npos)
    {
        *psWhy = "is a data URI with no \",\" before its data";
        return false;
    }
    const std::string sHeader = Lower(uri.substr(5, nComma - 5));
    const bool bBase64 = sHeader.size() >= 7 && sHeader.compare(sHeader.size() - 7, 7, ";base64") == 0;
    std::string data;
    const size_t nBad = rvGLTFDecodeUri(uri.substr(nComma + 1), false, &data);
    if (nBad != std::string::npos)
    {
        *psWhy = "has a bad percent escape " + rvQuoted(uri.substr(nComma + 1 + nBad, 3)) +
                 " (a \"%\" is followed by two hex digits)";
        return false;
    }
    if (!bBase64)
    {
        pBytes->assign(data.begin(), data.end());
        return true;
    }
    // Four digits of six bits make three bytes; up to two "=" pad the last group.
    size_t nEnd = data.size();
    for (int k = 0; k < 2 && nEnd > 0 && data[nEnd - 1] == '='; ++k)
        --nEnd;
    size_t nDigits = 0;
    uint32_t nBits = 0;
    for (size_t i = 0; i < nEnd; ++i)
    {
        const int d = Base64Digit(data[i]);
        if (d < 0)
        {
            *psWhy = "is a data URI whose base64 data holds " + rvQuoted(data.substr(i, 1)) +
                     " at character " + std::to_string(i + 1);
            return false;
        }
        nBits = nBits << 6 | uint32_t(d);
        if (++nDigits % 4 == 0)
        {
            pBytes->push_back((unsigned char)(nBits >> 16));
            pBytes->push_back((unsigned char)(nBits >> 8));
            pBytes->push_back((unsigned char)nBits);
            nBits = 0;
        }
    }
    const size_t nLeft = nDigits % 4;
    if (nLeft == 1)
    {
        *psWhy = "is a data URI whose base64 data ends with one digit of a group";
        return false;
    }
    if (nLeft >= 2) pBytes->push_back((unsigned char)(nBits >> (nLeft == 2 ? 4 : 10)));
    if (nLeft == 3) pBytes->push_back((unsigned char)(nBits >> 2));
    return true;
}
