#include "rvMp3Source.h"
#include "rvAudio.h"
#include "rvReadFile.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void InitMpg123Once()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { mpg123_init(); });
}

// mpg123 reads a file through stdio's buffer: it reads a frame's header and body apart and looks
// for a lost sync byte by byte, which straight system calls made thousands of calls per second
// of music (and per byte of a broken file).
mpg123_ssize_t ReadBuffered(void* pFile, void* pOut, size_t nBytes)
{
    FILE* f = static_cast<FILE*>(pFile);
    const size_t nGot = std::fread(pOut, 1, nBytes, f);
    return nGot == 0 && std::ferror(f) ? -1 : mpg123_ssize_t(nGot);
}

off_t SeekBuffered(void* pFile, off_t nOffset, int nWhence)
{
    FILE* f = static_cast<FILE*>(pFile);
    return fseeko(f, nOffset, nWhence) == 0 ? ftello(f) : off_t(-1);
}

void CloseBuffered(void* pFile)
{
    std::fclose(static_cast<FILE*>(pFile));
}

bool OpenBuffered(mpg123_handle* pHandle, const char* sPath)
{
    if (mpg123_replace_reader_handle(pHandle, &ReadBuffered, &SeekBuffered, &CloseBuffered) != MPG123_OK)
        return false;
    FILE* f = rvOpenRegularFile(sPath, UINT64_MAX, nullptr);
    if (!f) return false;
    // From here the handle owns the file: mpg123_close closes it.
    return mpg123_open_handle(pHandle, f) == MPG123_OK;
}

// What a walk over a file's frame headers (no decoding) tells before it is opened for output.
struct FileShape
{
    bool bTrustInfo = true; // the encoder's "Info" frame can be used for gapless decoding
    long nRate = 0;         // the first frame's sample rate
    long nOtherRate = 0;    // a later frame's other sample rate (0: one rate throughout)
    int nPreFrames = 4;     // frames decoded ahead of a seek target (see PreFramesFor)
};

// Frames decoded ahead of a seek target so that the target frame decodes as in a decode from
// the start. Layer III takes a frame's bits from up to main_data_begin bytes of the main data of
// the frames before it (the bit reservoir: at most 511 bytes in MPEG-1, 255 in MPEG-2 and 2.5),
// so a frame with little main data of its own (8 kbit/s at 22.05 kHz: 13 bytes) reaches twenty
// frames back; one frame more for the overlap of the transform, one for the synthesis history.
// A frame's main data is what follows its header, side information and (when the header says
// so) its 16-bit check; mpg123's frame size counts the header.
//
// With the check, mpg123 keeps the reservoir's bytes only through frames it could decode: after
// a seek, a frame whose reservoir is not yet full starts the kept bytes anew from its own main
// data, so the reservoir must first fill to be counted, then fill again to be held. Measured on
// 122 such files (MPEG-1, 2 and 2.5, CBR, VBR and ABR): a V9 file at 22.05 kHz with 11 bytes of
// main data in its smallest frames needs 41 frames where one reach is 24; twice the reach was
// enough for every file, at its own rate and resampled.
int PreFramesFor(const mpg123_frameinfo& info)
{
    if (info.layer != 3) return 2;
    const bool bMpeg1 = info.version == MPG123_1_0;
    const bool bMono = info.mode == MPG123_M_MONO;
    const bool bCheck = (info.flags & MPG123_CRC) != 0;
    const int nSideInfo = bMpeg1 ? (bMono ? 17 : 32) : (bMono ? 9 : 17);
    const int nMain = std::max(info.framesize - 4 - nSideInfo - (bCheck ? 2 : 0), 1);
    const int nReservoir = bMpeg1 ? 511 : 255;
    const int nReach = (nReservoir + nMain - 1) / nMain;
    return (bCheck ? 2 * nReach : nReach) + 2;
}

// The frame count an encoder's "Info" (or "Xing") frame announces must fit the file: every frame
// takes more than 4 bytes. The resampler walks every announced frame to find the length in output
// samples, so a count of four billion in a 2 KB file would take minutes. The count is read by a
// decoder at the file's own rate, which needs no such walk; a file whose count does not fit is
// decoded without its Info frame (the encoder's delay and padding stay in).
//
// Files joined end to end (cat) carry the first one's Info frame: it announces fewer frames than
// the file holds, and mpg123's gapless positions, which that frame sets, no longer match what it
// decodes past the join (seeks landed hundreds of samples early). Such a file is decoded without
// its Info frame too, so that every position counts every frame. Each part may also have its own
// sample rate, which the layer refuses: mpg123 resamples only from the rate it starts with.
FileShape WalkFrames(const char* sPath, int64_t nBytes)
{
    FileShape shape;
    int nErr = MPG123_OK;
    mpg123_handle* pProbe = mpg123_new(nullptr, &nErr);
    if (!pProbe)
    {
        shape.bTrustInfo = false;
        return shape;
    }
    mpg123_param(pProbe, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.);
    long nRate = 0;
    int nChannels = 0, nEncoding = 0;
    if (OpenBuffered(pProbe, sPath) && mpg123_getformat(pProbe, &nRate, &nChannels, &nEncoding) == MPG123_OK)
    {
        const int64_t nAnnounced = int64_t(mpg123_framelength(pProbe));
        shape.bTrustInfo = nAnnounced <= nBytes / 4;
        shape.nRate = nRate;
        // Every frame after the Info frame is one header read; a file has at most nBytes / 4.
        int64_t nWalked = 0;
        mpg123_frameinfo info{};
        for (int nRead; (nRead = mpg123_framebyframe_next(pProbe)) == MPG123_OK || nRead == MPG123_NEW_FORMAT;)
        {
            ++nWalked;
            if (mpg123_info(pProbe, &info) != MPG123_OK) continue;
            if (info.rate != nRate && !shape.nOtherRate) shape.nOtherRate = info.rate;
            shape.nPreFrames = std::max(shape.nPreFrames, PreFramesFor(info));
            if (nWalked > nBytes / 4) break;
        }
        if (shape.bTrustInfo && nAnnounced > 0 && nWalked > nAnnounced + 1) shape.bTrustInfo = false;
    }
    mpg123_close(pProbe);
    mpg123_delete(pProbe);
    return shape;
}

// Reads that give no sample in a row before the decoder is given up (a new format gives none, a
// damaged file a few).
constexpr int MAX_EMPTY_READS = 16;
} // namespace

rvMp3Source::~rvMp3Source()
{
    Close();
}

void rvMp3Source::Close()
{
    if (_pHandle)
    {
        mpg123_close(_pHandle);
        mpg123_delete(_pHandle);
    }
    _pHandle = nullptr;
    _nFrames = _nPos = 0;
    _nChannels = 2;
    _bEnded = false;
    _aBlock.clear();
    _aBlock.shrink_to_fit();
}

int rvMp3Source::Open(const char* sPath, int nRate)
{
    Close();
    _sWhy[0] = 0;
    uint64_t nBytes = 0;
    std::string sWhy = "is missing";
    FILE* pProbe = sPath && nRate > 0 ? rvOpenRegularFile(sPath, UINT64_MAX, &nBytes, &sWhy) : nullptr;
    if (!pProbe)
    {
        std::snprintf(_sWhy, sizeof(_sWhy), "%s", sWhy.c_str());
        return rvAudio::Error_FileOpen;
    }
    std::fclose(pProbe);

    InitMpg123Once();
    const FileShape shape = WalkFrames(sPath, int64_t(std::min<uint64_t>(nBytes, INT64_MAX)));
    if (shape.nOtherRate)
    {
        std::snprintf(_sWhy, sizeof(_sWhy), "changes its sample rate from %ld to %ld Hz inside", shape.nRate,
                      shape.nOtherRate);
        return rvAudio::Error_Format;
    }
    const bool bTrustInfo = shape.bTrustInfo;
    int nErr = MPG123_OK;
    _pHandle = mpg123_new(nullptr, &nErr);
    if (!_pHandle) return Fail(rvAudio::Error_Memory, "cannot be opened: out of memory");
    // Enough frames decoded ahead of a seek target for the file's smallest frame: seeks are
    // sample-exact. Gapless decoding (the default) removes the encoder delay and padding.
    mpg123_param(_pHandle, MPG123_PREFRAMES, shape.nPreFrames, 0.);
    mpg123_param(_pHandle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | (bTrustInfo ? 0 : MPG123_IGNORE_INFOFRAME), 0.);
    // Float samples at the output rate: mpg123 resamples files made at another rate.
    mpg123_format_none(_pHandle);
    mpg123_format(_pHandle, nRate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

    long nFileRate = 0;
    int nEncoding = 0;
    if (!OpenBuffered(_pHandle, sPath)) return Fail(rvAudio::Error_FileOpen, "cannot be opened");
    // The whole file's frame headers are read once (no decoding): the exact length, and the
    // index that makes seeks direct.
    const int64_t nLimit = (int64_t(std::min<uint64_t>(nBytes, INT64_MAX)) / MIN_BYTES_PER_SECOND + 1) * 2 * nRate;
    if (mpg123_getformat(_pHandle, &nFileRate, &_nChannels, &nEncoding) != MPG123_OK)
        return Fail(rvAudio::Error_Format, "is not an MP3 file (no MPEG audio frame in it)");
    if (_nChannels < 1 || _nChannels > 2 || nFileRate != nRate || nEncoding != MPG123_ENC_FLOAT_32)
        return Fail(rvAudio::Error_Format, "is in a form the decoder cannot give as stereo");
    if (mpg123_scan(_pHandle) != MPG123_OK)
        return Fail(rvAudio::Error_Format, "is damaged (its frames cannot be walked)");
    const off_t nLength = mpg123_length(_pHandle);
    if (nLength <= 0) return Fail(rvAudio::Error_Format, "holds no music");
    if (int64_t(nLength) > nLimit)
        return Fail(rvAudio::Error_Format, "announces more music than its size can hold");
    if (mpg123_seek(_pHandle, 0, SEEK_SET) != 0)
        return Fail(rvAudio::Error_Format, "is damaged (its start cannot be found again)");
    _nFrames = int64_t(nLength);
    return rvAudio::Error_None;
}

int rvMp3Source::Fail(int nError, const char* sWhy)
{
    Close();
    std::snprintf(_sWhy, sizeof(_sWhy), "%s", sWhy);
    return nError;
}

bool rvMp3Source::Seek(int64_t nFrame)
{
    if (!_pHandle || nFrame < 0 || nFrame > _nFrames) return false;
    if (nFrame == _nPos && !_bEnded) return true;
    if (mpg123_seek(_pHandle, off_t(nFrame), SEEK_SET) != off_t(nFrame))
    {
        _bEnded = true;
        return false;
    }
    _nPos = nFrame;
    _bEnded = false;
    return true;
}

int64_t rvMp3Source::Read(float* pOut, int64_t nFrames)
{
    if (!_pHandle || _bEnded) return 0;
    nFrames = std::min(nFrames, _nFrames - _nPos);
    int64_t nDone = 0;
    int nEmpty = 0;
    while (nDone < nFrames && nEmpty < MAX_EMPTY_READS)
    {
        // The decoder's own channel count; mono is doubled below, in place from the end.
        const int64_t nWant = nFrames - nDone;
        const size_t nBytes = size_t(nWant) * size_t(_nChannels) * sizeof(float);
        size_t nGot = 0;
        const int nRead = mpg123_read(_pHandle, reinterpret_cast<unsigned char*>(pOut + nDone * 2), nBytes, &nGot);
        const int64_t nNew = std::min<int64_t>(int64_t(nGot / sizeof(float)) / _nChannels, nWant);
        if (_nChannels == 1)
        {
            float* p = pOut + nDone * 2;
            for (int64_t i = nNew; i-- > 0;)
                p[2 * i] = p[2 * i + 1] = p[i];
        }
        nDone += nNew;
        nEmpty = nNew > 0 ? 0 : nEmpty + 1;
        if (nRead == MPG123_NEW_FORMAT)
        {
            long nRate = 0;
            int nEncoding = 0;
            if (mpg123_getformat(_pHandle, &nRate, &_nChannels, &nEncoding) == MPG123_OK && _nChannels >= 1 &&
                _nChannels <= 2 && nEncoding == MPG123_ENC_FLOAT_32)
                continue;
            _bEnded = true; // a format the layer cannot play
            break;
        }
        if (nRead != MPG123_OK)
        {
            _bEnded = true; // the end, or a damaged tail
            break;
        }
    }
    if (nEmpty >= MAX_EMPTY_READS) _bEnded = true;
    _nPos += nDone;
    return nDone;
}
