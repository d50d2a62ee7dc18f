/*
 * Plays a point-cloud animation as dots on the current vector display and can export part of it as
 * a packed clip. A file holds a frame count, then per frame a point count and its points: eight
 * floats each in a .data file, three int16 each in a .clip.data file. ParseFrames validates that
 * layout, points each Frame into the buffer and recentres float clouds to span 200 units. Init
 * shares one parsed Cloud per file through rvSharedAssets; Render picks a frame with FrameIndex
 * and places its points; BuildClip packs placed points inside the zone over the time window for
 * GenerateClip to save.
 */
#include "effects/fxExtruder/fxExtruder.h"

#include "Factory/fxDescriptor.h"
#include "Loader/rvLoader.h"
#include "Loader/rvSharedAssets.h"
#include "rvAssert.h"
#include "rvEndsWith.h"
#include "rvFile.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"
#include "rvMessage.h"
#include "rvStop.h"

#include <glm/gtx/euler_angles.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

const char* const fxExtruder::GeneratedClipFile = "./Data/pointclouds/generated.clip.data";

namespace
{
// memcpy reads the count at any alignment, since counts follow variable-length point data.
int32_t ReadInt32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

glm::vec3 ReadVec3(const float* p)
{
    glm::vec3 v;
    std::memcpy(&v[0], p, sizeof(v));
    return v;
}

// Floored remainder and quotient: a negative frame number counts back from the end.
int FloorMod(int a, int b)
{
    // a % b keeps a's sign in C++; adding b gives 0..b-1, e.g. FloorMod(-3, 10) = 7 and
    // FloorDiv(-3, 10) = (-3 - 7) / 10 = -1. b must be positive.
    const int r = a % b;
    return r < 0 ? r + b : r;
}
int FloorDiv(int a, int b)
{
    return (a - FloorMod(a, b)) / b;
}
} // namespace

fxExtruder::fxExtruder(fxDescriptor* pDescriptor)
    : fxBase(pDescriptor), _fScale(1.0f), _fSpeed(1.0f), _fTimeStart(0.0f), _vPosition(0.0f),
      _vRotations(0.0f), _sFile("./Data/filtered.data"), _bLoop(false), _bPingPong(false), _vColor(1.0f),
      _fThickness(0.5f), _vZoneRangeX(-100.0f, 100.0f), _vZoneRangeY(-100.0f, 100.0f),
      _vZoneRangeZ(-100.0f, 100.0f), _vTimeRange(0.0f, 0.0f), _fCompressionError(0.03f), _bZoneDraw(false),
      _pfnGenerateClip(&fxExtruder::GenerateClip), _pfnCompressClip(&fxExtruder::CompressClip)
{
}

fxExtruder::~fxExtruder() = default;

bool fxExtruder::ParseFrames(std::vector<uint8_t>& data, bool bClip, std::vector<Frame>& frames,
                             const char** ppszWhy, ParseCuts* pCuts, int32_t nMaxFrames,
                             int32_t nMaxFramePoints)
{
    frames.clear();
    ParseCuts cuts;
    const char* pszWhy = nullptr;
    const size_t size = data.size();
    // The first three of a float point's eight floats are its position.
    const size_t pointBytes = bClip ? sizeof(ClipPoint) : 8 * sizeof(float);
    // Fewer than 4 bytes give -1, which fails the check below before size - 4 is computed.
    int32_t nFrames = size >= 4 ? ReadInt32(data.data()) : -1;
    // Every frame takes at least its 4-byte count.
    if (nFrames < 0 || size_t(nFrames) > (size - 4) / 4) pszWhy = "its frame count does not fit the file";
    // The file's own count is kept before the cap so Init can report dropped frames.
    cuts.nFileFrames = pszWhy ? 0 : nFrames;
    nFrames = std::min(nFrames, std::max(nMaxFrames, 0));
    glm::vec3 vMin(99999.0f), vMax(-99999.0f);
    size_t at = 4;
    if (!pszWhy) frames.resize(size_t(nFrames));
    for (int32_t f = 0; !pszWhy && f < nFrames; ++f)
    {
        // Checked at f = 65535, 131071 and so on, so a huge file can be abandoned without polling
        // every frame.
        if ((f & 0xFFFF) == 0xFFFF && rvStop::Requested())
        {
            pszWhy = "its reading was stopped";
            break;
        }
        const int32_t n = size - at >= 4 ? ReadInt32(&data[at]) : -1;
        at += 4;
        // min(at, size) keeps the subtraction from wrapping; a count passes only if its points fit
        // in the remaining bytes, e.g. 100 float points need 3200 bytes.
        if (n < 0 || size_t(n) > (size - std::min(at, size)) / pointBytes)
        {
            pszWhy = "a point count announces more points than the file holds";
            break;
        }
        Frame& frame = frames[size_t(f)];
        // Only the first nMaxFramePoints are used, but at still advances by the full n below so
        // later frames stay aligned.
        frame.nPointCount = std::min(n, std::max(nMaxFramePoints, 0));
        // The post-increment is 0 only for the first oversized frame, so its index and count are
        // the ones recorded.
        if (frame.nPointCount < n && cuts.nLargeFrames++ == 0)
        {
            cuts.nFirstLargeFrame = f;
            cuts.nFirstLargeFramePoints = n;
        }
        if (bClip)
            frame._pPackedPoints = reinterpret_cast<const ClipPoint*>(&data[at]);
        else
        {
            frame._pFloatPoints = reinterpret_cast<float*>(&data[at]);
            for (int32_t j = 0; j < frame.nPointCount; ++j)
            {
                const glm::vec3 p = ReadVec3(frame._pFloatPoints + 8 * j);
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                {
                    pszWhy = "a point is not a finite number";
                    break;
                }
                // The box covers only the kept points of all frames.
                vMin = glm::min(vMin, p);
                vMax = glm::max(vMax, p);
            }
        }
        at += size_t(n) * pointBytes;
    }
    if (pCuts) *pCuts = cuts;
    if (ppszWhy) *ppszWhy = pszWhy;
    // On failure no partial frames survive; the cuts and the reason are still handed back.
    if (pszWhy)
    {
        frames.clear();
        return false;
    }
    if (!bClip)
    {
        const glm::vec3 c = (vMin + vMax) * 0.5f;
        const float extent = std::max(vMax.x - vMin.x, std::max(vMax.y - vMin.y, vMax.z - vMin.z));
        // A cloud whose points all coincide has no extent: it is centred and keeps its scale.
        const float s = extent > 0.0f ? 200.0f / extent : 1.0f;
        for (Frame& frame : frames)
        {
            for (int32_t j = 0; j < frame.nPointCount; ++j)
            {
                const glm::vec3 p = (ReadVec3(frame._pFloatPoints + 8 * j) - c) * s;
                std::memcpy(frame._pFloatPoints + 8 * j, &p[0], sizeof(p));
            }
        }
    }
    return true;
}

std::shared_ptr<const fxExtruder::Cloud> fxExtruder::MakeCloud(std::vector<uint8_t> data, bool bClip)
{
    auto cloud = std::make_shared<Cloud>();
    // Swapping first puts the bytes in the cloud's own vector, so the pointers ParseFrames stores
    // stay valid as long as the Cloud lives.
    cloud->aData.swap(data);
    if (!ParseFrames(cloud->aData, bClip, cloud->aFrames, &cloud->pszParseWhy, &cloud->cuts))
    {
        // The stop is recorded so Init drops this cloud instead of reporting it.
        cloud->bStopped = rvStop::Requested();
        cloud->aData = std::vector<uint8_t>(); // nothing of it is used
    }
    return cloud;
}

const std::vector<fxExtruder::Frame>& fxExtruder::Frames() const
{
    // Without a cloud callers get an empty list, never a dangling one.
    static const std::vector<Frame> s_none;
    return _pCloud ? _pCloud->aFrames : s_none;
}

void fxExtruder::Init()
{
    _pCloud.reset(); // the last holder of a file lets it go before it is read again
    // Where the file lies is said before what it holds: "/etc/passwd" is refused as outside Data/.
    const rvDataPath path(_sFile);
    if (path.IsUsable() && !rvEndsWith(_sFile, ".data"))
    {
        ReportUnusableFile("Data", _sFile, "is not a \".data\" file", "nothing is drawn");
        return;
    }
    // One read and one parse per file for all the extruders that show it.
    _pCloud = rvSharedAssets::Get<Cloud>("point cloud", path, true, "",
                                         [&]
                                         {
                                             rvDataPack* pack = rvDataPack::GetInstance();
                                             std::vector<uint8_t> data;
                                             std::string why;
                                             // A failed or empty read becomes a Cloud carrying the
                                             // reason, shared like a parsed one.
                                             if (pack->ReadInto(path, data, true, &why) && !data.empty())
                                                 return MakeCloud(std::move(data),
                                                                  rvEndsWith(_sFile, ".clip.data"));
                                             auto failed = std::make_shared<Cloud>();
                                             failed->sReadWhy = why;
                                             return std::shared_ptr<const Cloud>(failed);
                                         });
    const Cloud& cloud = *_pCloud;
    if (!cloud.sReadWhy.empty())
    {
        ReportUnusableFile("Data", _sFile, cloud.sReadWhy.c_str(), "nothing is drawn");
        return;
    }
    if (cloud.pszParseWhy)
    {
        // A parse ended by a stop request is not kept: the next Init reads the file again.
        if (cloud.bStopped)
            _pCloud.reset();
        else
            rvReport(rvMessageKind::Warning, "fxExtruder: %s cannot be used: %s", rvQuoted(_sFile).c_str(),
                     cloud.pszParseWhy);
        return;
    }
    const ParseCuts& cuts = cloud.cuts;
    const std::string sKept = std::to_string(cloud.aFrames.size()),
                      sMaxPoints = std::to_string(kMaxFramePoints);
    // More frames in the file than kept means the parse's frame limit cut them; the kept ones
    // still play.
    if (cuts.nFileFrames > int32_t(cloud.aFrames.size()))
        ReportUnusableFile(
            "Data", _sFile,
            ("holds " + std::to_string(cuts.nFileFrames) + " frames, more than " + sKept).c_str(),
            ("the first " + sKept + " are played").c_str());
    if (cuts.nLargeFrames > 0)
        ReportUnusableFile("Data", _sFile,
                           ("has " + std::to_string(cuts.nLargeFrames) + " frames of more than " +
                            sMaxPoints + " points (the first: frame " +
                            std::to_string(cuts.nFirstLargeFrame) + ", with " +
                            std::to_string(cuts.nFirstLargeFramePoints) + ")")
                               .c_str(),
                           ("the first " + sMaxPoints + " points of each are drawn").c_str());
}

int fxExtruder::FrameIndex(float t, float fSpeed, float fTimeStart, int count, bool bLoop, bool bPingPong)
{
    // Frame counts of a driven time or speed may be huge or not numbers at all: each is kept
    // within a billion frames (a non-number is frame 0) so that neither the conversion nor the
    // difference overflows.
    const auto frames = [](float v)
    { return std::isfinite(v) ? int(std::min(std::max(v, -1e9f), 1e9f)) : 0; };
    // f counts frames since the clip's zero, about (t + fTimeStart) x fSpeed x FRAME_RATE, so
    // TimeStart moves playback forward.
    const int f = frames(t * fSpeed * FRAME_RATE) - frames(fSpeed * fTimeStart * -FRAME_RATE);
    if (!bLoop && !bPingPong) return std::min(std::max(f, 0), count - 1);
    // Example with count = 10: f = 13 gives 3 when looping and 6 in ping-pong (13 / 10 = 1 is odd,
    // so 9 - 3); without either, 13 clamps to 9. count must be positive.
    const int r = FloorMod(f, count);
    if (bPingPong && (FloorDiv(f, count) & 1)) return count - 1 - r;
    return r;
}

void fxExtruder::FrameWindow(int& first, int& windowEnd) const
{
    const int count = int(Frames().size());
    // Seconds become frame indices at 30 ms a frame: (1, 2) gives first 33 and last 66. first
    // stays a valid index; last may equal count.
    first = std::min(std::max(int(_vTimeRange.x * 1000.0f / 30.0f), 0), std::max(count - 1, 0));
    const int last = std::min(std::max(int(_vTimeRange.y * 1000.0f / 30.0f), 0), count);
    // An empty or reversed range, such as the default (0, 0), runs the window to the last frame.
    windowEnd = last > first ? last : count;
}

glm::vec3 fxExtruder::FramePoint(int f, int j) const
{
    const Frame& frame = Frames()[size_t(f)];
    // Clip frames scale their int16 coordinates by a fixed factor; float frames read their first
    // three floats.
    if (frame._pPackedPoints)
    {
        const ClipPoint& p = frame._pPackedPoints[j];
        return glm::vec3(p.x, p.y, p.z) * 0.003051851f;
    }
    rvAssert(frame._pFloatPoints);
    return ReadVec3(frame._pFloatPoints + 8 * j);
}

glm::vec3 fxExtruder::Place(const glm::vec3& p) const
{
    // Degrees to radians, then rotation in Y, X, Z order; scale applies before rotation and
    // position after.
    const glm::vec3 a = _vRotations * (3.1415927f / 180.0f);
    const glm::mat3 R(glm::eulerAngleYXZ(a.y, a.x, a.z));
    return R * (_fScale * p) + _vPosition;
}

void fxExtruder::Render()
{
    vector_display* _pCurrentDisplay = rvSceneDisplay::_pCurrentDisplay;
    rvAssert(_pCurrentDisplay);
    rvAssert(rvSceneDisplay::_pCurrentBuffer);
    const std::vector<Frame>& frames = Frames();
    const int count = int(frames.size());
    if (count == 0) return;

    int first = 0, windowEnd = 0;
    FrameWindow(first, windowEnd);
    // count is at least 1 here, as FrameIndex needs.
    const int index = FrameIndex(_fTime, _fSpeed, _fTimeStart, count, _bLoop, _bPingPong);
    const float fade = GetFade();
    // Frames outside the clip window are drawn red so the exported range shows while playing;
    // inside it the colour fades with GetFade.
    const glm::vec3 color =
        index >= first && index < windowEnd ? _vColor * fade : glm::vec3(1.0f, 0.0f, 0.0f);

    const Frame& frame = frames[size_t(index)];
    for (int j = 0; j < frame.nPointCount; ++j)
    {
        const glm::vec3 p = Place(FramePoint(index, j));
        const vector_display_point dot(p.x, p.y, p.z, color.r, color.g, color.b, 0, _fThickness);
        vector_display_add_dot(_pCurrentDisplay, &dot);
    }

    if (_bZoneDraw)
    {
        const float x0 = _vZoneRangeX.x, x1 = _vZoneRangeX.y, z0 = _vZoneRangeZ.x, z1 = _vZoneRangeZ.y;
        // Corners of the zone's XZ rectangle: each Y level gets the four edges around it and four
        // verticals join the levels, twelve lines in all.
        const glm::vec2 corners[4] = {{x1, z0}, {x0, z0}, {x0, z1}, {x1, z1}};
        auto edge = [&](glm::vec2 p, float py, glm::vec2 q, float qy)
        {
            const vector_display_point a(p.x, py, p.y, 1.0f, 1.0f, 1.0f, 0, 0.5f);
            const vector_display_point b(q.x, qy, q.y, 1.0f, 1.0f, 1.0f, 0, 0.5f);
            vector_display_add_line(_pCurrentDisplay, &a, &b);
        };
        for (float y : {_vZoneRangeY.x, _vZoneRangeY.y})
            for (int k = 0; k < 4; ++k)
                edge(corners[k], y, corners[(k + 1) % 4], y);
        for (int k = 0; k < 4; ++k)
            edge(corners[k], _vZoneRangeY.x, corners[k], _vZoneRangeY.y);
    }
}

std::vector<uint8_t> fxExtruder::BuildClip()
{
    int first = 0, windowEnd = 0;
    FrameWindow(first, windowEnd);
    const std::vector<Frame>& frames = Frames();
    // Reversed zone ranges are put in order and written back, so the test below and later edits
    // see min before max.
    for (glm::vec2* r : {&_vZoneRangeX, &_vZoneRangeY, &_vZoneRangeZ})
        *r = glm::vec2(std::fmin(r->x, r->y), std::fmax(r->x, r->y));

    std::vector<uint8_t> out;
    auto put = [&out](const void* p, size_t n)
    { out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
    // The layout ParseFrames reads for a clip: a frame count, then per frame its count and packed
    // points. A window ending before first writes zero frames.
    const int32_t nFrames = std::max(windowEnd - first, 0);
    put(&nFrames, 4);
    std::vector<ClipPoint> kept;
    for (int f = first; f < windowEnd; ++f)
    {
        rvAssert(f >= 0 && f < (int)frames.size());
        kept.clear();
        for (int n = 0; n < frames[size_t(f)].nPointCount; ++n)
        {
            rvAssert(n >= 0 && n < frames[size_t(f)].nPointCount);
            const glm::vec3 q = Place(FramePoint(f, n));
            // The zone is tested on placed coordinates, so the clip stores points as they are
            // placed, not as the file holds them.
            if (q.x < _vZoneRangeX.x || q.x > _vZoneRangeX.y || q.y < _vZoneRangeY.x ||
                q.y > _vZoneRangeY.y || q.z < _vZoneRangeZ.x || q.z > _vZoneRangeZ.y)
                continue;
            // A zone wider than the clip's range keeps its points at the range's edge rather
            // than wrapping them to the other side.
            auto pack = [](float v)
            { return int16_t(std::min(std::max(std::trunc(v * 327.67f), -32767.0f), 32767.0f)); };
            // Example: 50 x 327.67 = 16383.5 truncates to 16383; 150 would give 49150 and is held
            // at 32767.
            kept.push_back(ClipPoint{pack(q.x), pack(q.y), pack(q.z)});
        }
        const int32_t n = int32_t(kept.size());
        put(&n, 4);
        // A frame with no point in the zone keeps its zero count, so the clip's frame numbering
        // matches the window.
        if (n) put(kept.data(), kept.size() * sizeof(ClipPoint));
    }
    return out;
}

void fxExtruder::GenerateClip(fxBase* pEffect)
{
    // Static so the button attribute can hold it as a plain function pointer; the effect passed in
    // must be an fxExtruder.
    fxExtruder* self = static_cast<fxExtruder*>(pEffect);
    const std::vector<uint8_t> bytes = self->BuildClip();
    // Through a temporary file: a failed write keeps the previous clip (and is reported).
    rvSaveFile(GeneratedClipFile, std::string(bytes.begin(), bytes.end()));
}

void fxExtruder::CompressClip(fxBase*) {}

fxDescriptor* fxExtruder::GetDescriptor()
{
    static fxDescriptor* s_pDescriptor =
        new fxDescriptor(fxBase::GetDescriptor(), "fxExtruder", &fxExtruder::Create);
    return s_pDescriptor;
}

fxBase* fxExtruder::Create(fxDescriptor* pDescriptor)
{
    return new fxExtruder(pDescriptor);
}

fxDescriptor* fxExtruder::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    if (!d->_apAttribs.empty()) return d; // already registered
    typedef fxExtruder E;
    // The picker filter admits names ending in .data, which includes .clip.data files.
    d->Add(TYPE_FILE, "Data", rvOffsetOf<E>(&E::_sFile))->_sFilter = ".data";
    d->Add(TYPE_FLOAT, "Speed", rvOffsetOf<E>(&E::_fSpeed));
    d->Add(TYPE_BOOL, "Loop", rvOffsetOf<E>(&E::_bLoop));
    d->Add(TYPE_BOOL, "PingPong", rvOffsetOf<E>(&E::_bPingPong));
    d->Add(TYPE_FLOAT, "TimeStart", rvOffsetOf<E>(&E::_fTimeStart))->SetRange(0.0f, 20.0f);
    d->Add(TYPE_VEC3, "Position", rvOffsetOf<E>(&E::_vPosition))->SetRange(-100.0f, 100.0f);
    d->Add(TYPE_VEC3, "Rotations", rvOffsetOf<E>(&E::_vRotations))->SetRange(-180.0f, 180.0f);
    d->Add(TYPE_FLOAT, "Scale", rvOffsetOf<E>(&E::_fScale))->SetRange(0.1f, 2.0f);
    d->Add(TYPE_FLOAT, "Thickness", rvOffsetOf<E>(&E::_fThickness))->SetRange(0.0f, 2.0f);
    d->Add(TYPE_COLOR3, "Color", rvOffsetOf<E>(&E::_vColor));
    d->Add(TYPE_VEC2, "ClipGeneration/TimeRange", rvOffsetOf<E>(&E::_vTimeRange))->SetRange(0.0f, 20.0f);
    d->Add(TYPE_VEC2, "ClipGeneration/ZoneRangeX", rvOffsetOf<E>(&E::_vZoneRangeX))
        ->SetRange(-100.0f, 100.0f);
    d->Add(TYPE_VEC2, "ClipGeneration/ZoneRangeY", rvOffsetOf<E>(&E::_vZoneRangeY))
        ->SetRange(-100.0f, 100.0f);
    d->Add(TYPE_VEC2, "ClipGeneration/ZoneRangeZ", rvOffsetOf<E>(&E::_vZoneRangeZ))
        ->SetRange(-100.0f, 100.0f);
    d->Add(TYPE_BOOL, "ClipGeneration/ZoneDraw", rvOffsetOf<E>(&E::_bZoneDraw));
    d->Add(TYPE_FLOAT, "ClipGeneration/CompressionError", rvOffsetOf<E>(&E::_fCompressionError));
    // The button's offset locates the function-pointer member set in the constructor.
    d->Add(TYPE_BUTTON, "GenerateClip", rvOffsetOf<E>(&E::_pfnGenerateClip))->_sTooltip =
        "Generate \"generated.clip.data\" file";
    d->Add(TYPE_BUTTON, "CompressClip", rvOffsetOf<E>(&E::_pfnCompressClip))->_sTooltip =
        "Compress \"generated.clipak.data\" file";
    return d;
}
