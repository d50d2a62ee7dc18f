#pragma once
// The process-wide font list. Entry 0 is always the stroke font "Simplex"; TrueType fonts are
// read from the data archive on first request and kept (one entry per distinct path string).
#include "Font/rvFont.h"

#include <string>
#include <unordered_map>
#include <vector>

class rvFontManager
{
public:
    // Created on the first call, with "Simplex" as entry 0; never destroyed.
    static rvFontManager* GetInstance();

    // Entry 0, the stroke font (asserted).
    rvFont* GetDefaultFont();
    // The entry whose file string is exactly sFile, or null.
    rvFont* Find(const std::string& sFile);
    // Find, else read the file from the archive and add it; null when the file cannot be read or
    // is not a TrueType font that can be read safely (nothing is added then). *psWhy (when given)
    // says why, for a message "font \"<file>\" <why>": the reason its read gave ("is missing", "is
    // damaged in the archive ..."), "is empty" or "is not a usable TrueType font"; empty when a
    // font is given.
    rvFont* GetFont(const std::string& sFile, std::string* psWhy = nullptr);
    // Appends a new entry (asserts that sFile is not present yet).
    rvFont* AddFont(const std::string& sFile, stbtt_fontinfo* pFontInfo);
    // Forgets every entry but "Simplex": the next GetFont of a file reads it again (from the
    // archive mounted then, see rvDataPack::Unmount). The fonts stay in memory for whoever
    // still holds one.
    void ForgetFiles();

    // Checks that a font file's tables lie inside it and that the parts the text builders read
    // (character map, glyph locations, outlines, metrics) stay inside their tables.
    static bool IsFontDataSafe(const uint8_t* pData, int nSize);

    std::vector<rvFont*> _aFonts;

private:
    rvFontManager() = default;
    std::vector<rvFont*> _aForgotten;
    // The entries of _aFonts by their file string: a timeline naming many spellings of its fonts
    // finds each without a walk of all the others.
    std::unordered_map<std::string, rvFont*> _mByFile;
};
