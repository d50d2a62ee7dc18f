/*
 * Supplies the process-wide audio layer and its driver-independent parts: Get returns an object
 * installed with Set, or else a function-local rvAudioSDL built on first use. StreamCreateDataFile
 * lets only paths rvDataPath accepts reach StreamCreateFile, and WhyOfError turns error codes into
 * message tails.
 */
#include "rvAudio.h"
#include "rvAudioSDL.h"

namespace
{
rvAudio* g_pInstalled = nullptr;
}

rvAudio& rvAudio::Get()
{
    if (g_pInstalled) return *g_pInstalled;
    // Made on first use and kept until the process ends; its destructor closes the devices.
    static rvAudioSDL s_audio;
    return s_audio;
}

void rvAudio::Set(rvAudio* pAudio)
{
    g_pInstalled = pAudio;
}

rvAudio::Handle rvAudio::StreamCreateDataFile(const rvDataPath& path, uint32_t nFlags, std::string* psWhy)
{
    if (path.IsUsable()) return StreamCreateFile(path.DiskPath().c_str(), nFlags, psWhy);
    if (psWhy) *psWhy = path.Why();
    return 0;
}

std::string rvAudio::WhyOfError(int nError)
{
    switch (nError)
    {
    case Error_None:
        return "";
    case Error_FileOpen:
        return "cannot be opened";
    case Error_Format:
        return "is not an MP3 file the player can read";
    case Error_Memory:
        return "cannot be opened: out of memory";
    case Error_NotInit:
    case Error_Driver:
    case Error_Device:
        return "cannot be played: the audio output is not open";
    default:
        // Codes with no phrase of their own, such as Error_Handle, give "cannot be played (audio
        // error 5)".
        return "cannot be played (audio error " + std::to_string(nError) + ")";
    }
}
