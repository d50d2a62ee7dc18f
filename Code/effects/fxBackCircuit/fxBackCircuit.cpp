/*
 * Runs a scrolling circuit board with electrons on a fixed-step clock. A hidden path picture is
 * decoded once into RGBA pixels and its entry points. Each tick scrolls the board and moves every
 * electron one step to the trace pixel that best keeps its direction, with all randomness drawn
 * from the item's own generator state. Render first refits the electron count, then brings the
 * clock to the local time (restart, tick, snapshot and restore callbacks), then draws the tiled
 * board and every visible electron copy. Init must have stored the start state (electrons, scroll,
 * seed), which Restart and OnEffectStop bring back.
 */
#include "effects/fxBackCircuit/fxBackCircuit.h"

#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvBound.h"
#include "Loader/rvDataPack.h"
#include "rvAssert.h"
#include "rvEscape.h"
#include "rvRandom.h"
#include "rvMath.h"
#include "rvMessage.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const s_pszPathImage = "Data/img/circuitPath.png";
const char* const s_pszBackImage = "Data/img/circuitBack.png";
const char* const s_apszDrawMode[] = {"Points", "Lines"};

// nSize must be positive. C++ % keeps the sign of v, so -1 % 100 is -1, which the next line turns
// into 99.
int Wrap(int v, int nSize)
{
    v %= nSize;
    return v < 0 ? v + nSize : v;
}

// v moved by whole periods into [lo, lo + period); 0 for a value that is not finite.
float WrapInto(float v, float lo, float period)
{
    if (!std::isfinite(v) || !(period > 0.0f)) return 0.0f;
    // Example: v = -3, lo = 0, period = 10: fmod gives -3, which becomes 7, so the result is 7.
    float r = std::fmod(v - lo, period);
    if (r < 0.0f) r += period;
    return lo + r;
}

bool IsTrace(const uint8_t* p)
{
    return p[0] >= 155;
}
bool IsHidden(const uint8_t* p)
{
    return p[2] >= 155;
}
bool IsEntry(const uint8_t* p)
{
    // An entry pixel also passes IsTrace and IsHidden, since its red and blue are both at least
    // 155.
    return p[0] >= 155 && p[1] <= 154 && p[2] >= 155;
}
} // namespace

fxBackCircuit::fxBackCircuit(fxDescriptor* pDescriptor) : fxBase(pDescriptor) {}

fxBackCircuit::~fxBackCircuit()
{
    // The same three releases as Kill, so an item destroyed without Kill still gives them up.
    _shObjectMapping.Release();
    _shObjectWireframe.Release();
    _shImgBack.Release();
}

// Any int reaches a pixel: x = -1 in a 100-wide picture reads column 99, x = 100 reads column 0.
const uint8_t* fxBackCircuit::PathPixel(const rvSharedImage& path, int x, int y)
{
    return path.Pixel(Wrap(x, path.nWidth), Wrap(y, path.nHeight));
}

const uint8_t* fxBackCircuit::PathPixel(int x, int y) const
{
    // Dereferences _pPath; its callers reach it only after checking that _pPath is set.
    return PathPixel(*_pPath, x, y);
}

std::shared_ptr<fxBackCircuit::PATH> fxBackCircuit::DecodePath(const uint8_t* pBytes, size_t nSize)
{
    // Width and height are each bounded by MAX_IMAGE_SIDE and their product by its square. An
    // unusable result keeps an empty entry list.
    auto pPath = std::make_shared<PATH>();
    rvSharedAssets::DecodeImage(pBytes, nSize, false, MAX_IMAGE_SIDE,
                                int64_t(MAX_IMAGE_SIDE) * MAX_IMAGE_SIDE, *pPath);
    if (pPath->bUsable) FindEntryPoints(*pPath);
    return pPath;
}

bool fxBackCircuit::LoadPath(const uint8_t* pBytes, int nSize)
{
    _pPath.reset();
    _imgWidth = _imgHeight = 0;
    if (!pBytes || nSize <= 0) return false;
    // Unlike Init, this decodes into a path of its own rather than the shared asset.
    std::shared_ptr<const PATH> pPath = DecodePath(pBytes, size_t(nSize));
    if (!pPath->bUsable) return false;
    _pPath = std::move(pPath);
    _imgWidth = _pPath->nWidth;
    _imgHeight = _pPath->nHeight;
    return true;
}

const std::vector<fxBackCircuit::ELECTRON>& fxBackCircuit::EntryPoints() const
{
    // Returns an empty list that outlives the call, so callers get a valid reference when there is
    // no path.
    static const std::vector<ELECTRON> s_none;
    return _pPath ? _pPath->aEntryPoints : s_none;
}

void fxBackCircuit::FindEntryPoints(PATH& path)
{
    // Each magenta pixel gives one entry per trace neighbour within two pixels. A pixel with three
    // such neighbours yields three entries at one position with three directions. All start
    // unseen, and the first step decides visibility.
    path.aEntryPoints.clear();
    ELECTRON aFound[NEIGHBOUR_BUFFER];
    for (int y = 0; y < path.nHeight; ++y)
        for (int x = 0; x < path.nWidth; ++x)
        {
            if (!IsEntry(PathPixel(path, x, y))) continue;
            ELECTRON probe;
            probe._vPos = glm::vec2(float(x), float(y));
            const int n = FindNeighbours(path, aFound, probe, 2);
            for (int k = 0; k < n; ++k)
            {
                ELECTRON entry;
                entry._vPos = entry._vPrevPos = probe._vPos;
                entry._vDir = aFound[k]._vDir;
                entry._bVisible = false;
                path.aEntryPoints.push_back(entry);
            }
        }
}

int fxBackCircuit::FindNeighbours(ELECTRON* pOut, const ELECTRON& probe, int nRadius) const
{
    return _pPath ? FindNeighbours(*_pPath, pOut, probe, nRadius) : 0;
}

int fxBackCircuit::FindNeighbours(const rvSharedImage& path, ELECTRON* pOut, const ELECTRON& probe,
                                  int nRadius)
{
    // A null buffer, a zero radius or an empty picture finds nothing.
    if (!pOut || nRadius == 0 || path.aPixels.empty()) return 0;
    // A negative radius counts as its absolute value, so -1 searches like 1.
    nRadius = std::min(std::abs(nRadius), 2); // 24 neighbours fill at most 24 of the 32 records
    // The wrapped centre is never negative, so truncating to int acts as floor here.
    const int cx = Wrap(int(probe._vPos.x), path.nWidth), cy = Wrap(int(probe._vPos.y), path.nHeight);
    int n = 0;
    for (int dy = -nRadius; dy <= nRadius; ++dy)
        for (int dx = -nRadius; dx <= nRadius; ++dx)
        {
            if (dx == 0 && dy == 0) continue;
            const uint8_t* p = PathPixel(path, cx + dx, cy + dy);
            // Only red marks a neighbour; a pixel with blue alone is not one.
            if (!IsTrace(p) || n >= NEIGHBOUR_BUFFER) continue;
            ELECTRON& r = pOut[n++];
            r = ELECTRON();
            r._vPos = glm::vec2(float(cx + dx), float(cy + dy));
            // A unit vector: offset (2, 1) gives (2, 1) / sqrt(5).
            r._vDir = glm::vec2(float(dx), float(dy)) / std::sqrt(float(dx * dx + dy * dy));
            r._bVisible = !IsHidden(p);
        }
    return n;
}

void fxBackCircuit::SpawnElectron(ELECTRON& e, int nRadius)
{
    if (!_pPath) return;
    if (nRadius > 0)
    {
        // Rand15() * W / 32768 lies in 0 ... W-1; for example 16384 * 1024 / 32768 = 512.
        const int x0 = int((long long)Rand15() * _imgWidth / 32768);
        const int y0 = int((long long)Rand15() * (_imgHeight - 1) / 32768);
        auto candidate = [&](int x, int y)
        {
            const uint8_t* p = PathPixel(x, y);
            return p[0] >= 155 || p[2] >= 155;
        };
        bool bFound = false;
        // Searches outward from x0 along its row; at equal distance the left pixel is tried first.
        // Pixels with red or blue both qualify.
        for (int d = 0; d < _imgWidth && !bFound; ++d)
        {
            if (x0 - d >= 0 && candidate(x0 - d, y0))
            {
                e._vPos = glm::vec2(float(x0 - d), float(y0));
                bFound = true;
            }
            else if (x0 + d < _imgWidth && candidate(x0 + d, y0))
            {
                e._vPos = glm::vec2(float(x0 + d), float(y0));
                bFound = true;
            }
        }
        // The column search runs even when the row search found a pixel, and its result then
        // replaces the row's.
        bool bColumn = false;
        for (int d = 0; d < _imgHeight && !bColumn; ++d)
        {
            if (y0 - d >= 0 && candidate(x0, y0 - d))
            {
                e._vPos = glm::vec2(float(x0), float(y0 - d));
                bColumn = true;
            }
            else if (y0 + d < _imgHeight && candidate(x0, y0 + d))
            {
                e._vPos = glm::vec2(float(x0), float(y0 + d));
                bColumn = true;
            }
        }
        if (bFound || bColumn)
        {
            ELECTRON aFound[NEIGHBOUR_BUFFER];
            const int n = FindNeighbours(aFound, e, nRadius);
            // This path returns without setting colour, speed or thickness, so a newly made
            // electron keeps ELECTRON's defaults.
            if (n > 0)
            {
                e._vPrevPos = e._vPos;
                // Index Rand15() * n / 32768 always lies in 0 ... n-1.
                const ELECTRON& r = aFound[(long long)Rand15() * n / 32768];
                e._vDir = r._vDir;
                e._bVisible = r._bVisible;
                return;
            }
        }
    }
    // Restart at an entry point. A path picture without entries parks the electron, unseen.
    const std::vector<ELECTRON>& aEntryPoints = _pPath->aEntryPoints;
    // Also reached for nRadius <= 0, which is how MoveElectron restarts an electron at a dead end.
    if (aEntryPoints.empty())
    {
        e._vDir = glm::vec2(0.0f);
        e._bVisible = false;
        return;
    }
    const ELECTRON& entry =
        aEntryPoints[size_t((long long)Rand15() * (long long)aEntryPoints.size() / 32768)];
    e._vPos = e._vPrevPos = entry._vPos;
    e._vDir = entry._vDir;
    e._bVisible = entry._bVisible;
    // A single m sets colour, speed and thickness together: m = 0.5 with Speed01 (10, 100) gives a
    // speed of 55.
    const float m = float(Rand15()) / 32768.0f;
    e._vColor = _vElectronColor0 + (_vElectronColor1 - _vElectronColor0) * m;
    e._fSpeed = _vSpeed01.x + (_vSpeed01.y - _vSpeed01.x) * m;
    e._fThickness = _vThickness01.x + (_vThickness01.y - _vThickness01.x) * m;
}

void fxBackCircuit::MoveElectron(ELECTRON& e, float dt)
{
    ELECTRON aFound[NEIGHBOUR_BUFFER];
    const int n = FindNeighbours(aFound, e, 2);
    // Both directions are unit vectors, so q is the cosine of the turn. The 0.001 threshold
    // rejects turns of 90 degrees or more, and >= lets a later neighbour win a tie. A parked
    // electron with a zero direction finds no candidate and restarts.
    float fBest = 0.001f;
    int nChosen = -1;
    for (int k = 0; k < n; ++k)
    {
        const float q = glm::dot(e._vDir, aFound[k]._vDir);
        if (q >= fBest)
        {
            fBest = q;
            nChosen = k;
        }
    }
    if (nChosen < 0)
    {
        SpawnElectron(e, -1);
        return;
    }
    const ELECTRON& r = aFound[nChosen];
    // No step is longer than 2 pixels; a speed that is not a number does not move.
    const float fSpeed = std::isfinite(e._fSpeed) ? std::clamp(e._fSpeed, 0.0f, 2.0f / dt) : 0.0f;
    e._vPrevPos = e._vPos;
    e._vPos += r._vDir * fSpeed * dt;
    e._vDir = r._vDir;
    e._bVisible = r._bVisible;
    // Back into the picture by whole periods (the path tiles), both positions alike.
    const glm::vec2 vWrapped(WrapInto(e._vPos.x, 0.0f, float(_imgWidth)),
                             WrapInto(e._vPos.y, 0.0f, float(_imgHeight)));
    // Shifting the previous position by the same amount keeps the segment short across the edge.
    // In a 1000-wide picture, pos 1000.5 becomes 0.5 and prev 999 becomes -0.5.
    e._vPrevPos += vWrapped - e._vPos;
    e._vPos = vWrapped;
    // Hidden electrons keep their old screen positions, which DrawElectrons never reads because it
    // skips them.
    if (e._bVisible)
    {
        e._vScreenPrev = ImageToDisplay(e._vPrevPos);
        e._vScreenPos = ImageToDisplay(e._vPos);
    }
}

int fxBackCircuit::Rand15()
{
    // rand_r on member state makes the sequence depend only on the seed, and snapshots can save
    // and restore it. Masking keeps 15 bits.
    return rand_r(&_nRandomState) & 0x7FFF;
}

void fxBackCircuit::Tick(float W, float H, float T)
{
    // Every tick is one fixed step, whatever the frame rate.
    const float dt = float(rvSimulationTicks::kStep);
    // UV scroll is in texture units (motion divided by the picture's size), wrapped into [0, 1).
    _vUVScroll.x = WrapInto(_vUVScroll.x - _vMotion.x * dt / W, 0.0f, 1.0f);
    _vUVScroll.y = WrapInto(_vUVScroll.y + _vMotion.y * dt / H, 0.0f, 1.0f);
    // Pixel scroll moves against the UV scroll's x sign, wrapped into a window one picture wide.
    // For T = 1600 and W = 1000 that window is [-1800, -800).
    _vPixelScroll.x = WrapInto(_vPixelScroll.x + _vMotion.x * dt, -T / 2.0f - W, W);
    _vPixelScroll.y = WrapInto(_vPixelScroll.y - _vMotion.y * dt, -H / 2.0f - H, H);
    for (ELECTRON& e : _vElectrons)
        MoveElectron(e, dt);
}

double fxBackCircuit::TickCost() const
{
    // Example: 1000 electrons cost 11000 units a tick.
    return double(_vElectrons.size()) * kElectronUnits;
}

void fxBackCircuit::Restart()
{
    // Also used by the clock's restart callback, so a replay from tick zero matches what Init
    // produced.
    _vElectrons = _vStartElectrons;
    _vUVScroll = _vStartUVScroll;
    _vPixelScroll = _vStartPixelScroll;
    _nRandomState = _nStartRandomState;
}

void fxBackCircuit::FitElectronCount()
{
    if (!_pPath) return;
    // The electrons and those Init left (a start's), held in the simulations' bound from Init to
    // Kill: past it the board runs the electrons that fit, named once.
    const size_t nAsked = size_t(rvBoundInt(this, "Electron/Count", _nElectronCount, 0, MAX_ELECTRONS));
    const uint64_t nHold =
        std::max({uint64_t(nAsked), uint64_t(_vElectrons.size()), uint64_t(_vStartElectrons.size())});
    // The clock's holder may grant fewer than asked, and the smaller number wins.
    const size_t nCount = size_t(
        std::min(uint64_t(nAsked), _Ticks.Held().HoldElements(*this, "electrons", nHold, 2 * sizeof(ELECTRON))));
    while (_vElectrons.size() < nCount)
    {
        ELECTRON e;
        // Each new electron draws from the generator, so a change of count also changes the later
        // random stream.
        SpawnElectron(e, 2);
        _vElectrons.push_back(e);
    }
    _vElectrons.resize(nCount);
}

glm::vec2 fxBackCircuit::ImageToDisplay(const glm::vec2& p) const
{
    // The picture centre maps to the origin and y is flipped (image y downwards, display y
    // upwards). Scroll is added in pixels, then everything is scaled by calage times zoom. Halves
    // use integer division, so a 1001-wide picture centres on 500.
    const float s = _fCalage * _fZoom;
    return glm::vec2((p.x - float(_imgWidth / 2) + _vPixelScroll.x) * s,
                     (float(_imgHeight / 2) - p.y + _vPixelScroll.y) * s);
}

void fxBackCircuit::Init()
{
    _shImgBack.Prepare(); // compiled in the loading pass, not by the first frame
    // A second Init with electrons already present keeps the running board and its start state.
    if (!_vElectrons.empty()) return;
    _bReported = false;
    // The path and the board are read once for every item; what cannot be used is named once.
    const rvDataPath pathImage(s_pszPathImage);
    std::shared_ptr<const PATH> pPath =
        rvSharedAssets::Get<PATH>("circuit path", pathImage, false, std::to_string(MAX_IMAGE_SIDE),
                                  [&]
                                  {
                                      const rvSharedAssets::FileBytes file =
                                          rvSharedAssets::ReadFile(pathImage, false);
                                      if (file.bUsable)
                                          return DecodePath(file.aBytes.data(), file.aBytes.size());
                                      auto p = std::make_shared<PATH>();
                                      p->sWhy = file.sWhy;
                                      return p;
                                  });
    // A shared path that cannot be used leaves this item with no path; its reason is still
    // reported below.
    _pPath = pPath->bUsable ? pPath : nullptr;
    _imgWidth = _pPath ? _pPath->nWidth : 0;
    _imgHeight = _pPath ? _pPath->nHeight : 0;
    if (!_pPath)
    {
        // Named as the board is: the path is read as pixels only, never made a texture.
        rvTexColorProgram2D::NameImage(pathImage, pPath->sWhy, pPath->FirstToName(), "fxBackCircuit",
                                       "no electrons are drawn");
        _bReported = true;
    }
    // The board is loaded even without a path, and Render then sizes from it.
    if (!_shImgBack.LoadImageNamed(rvDataPath(s_pszBackImage), false, "fxBackCircuit",
                                   "the board is not drawn"))
        _bReported = true;
    else if (_pPath && (_shImgBack._imageWidth != _imgWidth || _shImgBack._imageHeight != _imgHeight))
    {
        if (_shImgBack.FirstToNameImage())
            rvReport(rvMessageKind::Warning,
                     "fxBackCircuit: \"%s\" is %dx%d but \"%s\" is %dx%d; they will not align",
                     s_pszBackImage, _shImgBack._imageWidth, _shImgBack._imageHeight, s_pszPathImage,
                     _imgWidth, _imgHeight);
        _bReported = true;
    }
    if (!_pPath) return;
    // The seed is set before FitElectronCount spawns, and the start state is copied after, so
    // Restart reproduces the same electrons and generator.
    _nRandomState = SeedOfItem();
    FitElectronCount();
    _nStartRandomState = _nRandomState;
    _vStartElectrons = _vElectrons;
    _vStartUVScroll = _vUVScroll;
    _vStartPixelScroll = _vPixelScroll;
}

void fxBackCircuit::OnEffectStop()
{
    // Every start plays the same board: its electrons and scroll as Init left them.
    Restart();
    // The clock starts again at tick zero on the next start.
    _Ticks.Reset();
}

void fxBackCircuit::Kill()
{
    _shObjectMapping.Release();
    _shObjectWireframe.Release();
    _shImgBack.Release();
    // Swapping with empty vectors frees their capacity, not only their contents.
    std::vector<ELECTRON>().swap(_vElectrons);
    std::vector<ELECTRON>().swap(_vStartElectrons);
    _Ticks.Reset();
    // Returns the memory held for the electrons.
    _Ticks.Held().Release();
    _pPath.reset();
    _imgWidth = _imgHeight = 0;
}

void fxBackCircuit::Render()
{
    // NaN fails every comparison, so a non-finite or non-positive zoom or calage draws nothing.
    if (!(_fZoom > 0.0f) || !(_fCalage > 0.0f) || !std::isfinite(_fZoom) || !std::isfinite(_fCalage)) return;
    rvBufferDisplay* pBuffer = rvSceneDisplay::_pCurrentBuffer;
    rvAssert(pBuffer);
    // Runs each frame, so a change of "Electron/Count" takes effect without waiting for a tick.
    FitElectronCount();

    // Sizes of the path picture (or of the board when only the board could be read).
    const float W = float(!_pPath ? _shImgBack._imageWidth : _imgWidth);
    const float H = float(!_pPath ? _shImgBack._imageHeight : _imgHeight);
    if (!(W > 0.0f && H > 0.0f) || pBuffer->_nWidth <= 0 || pBuffer->_nHeight <= 0) return;
    // T is the view's width in picture pixels: a 1920x1080 buffer with H = 1024 gives about
    // 1820.4.
    const float T = float(pBuffer->_nWidth) * (H / float(pBuffer->_nHeight));
    // The board at the local time, on the ticks from the effect's start.
    rvSimulationTicks::Steps steps = rvSimulationSteps<State>(
        *this,
        [this](long)
        {
            Restart();
            // After a restart the count is refitted to the current attribute before ticking
            // resumes.
            FitElectronCount();
        },
        [&](long) { Tick(W, H, T); },
        [this] { return State{_vElectrons, _vUVScroll, _vPixelScroll, _nRandomState}; },
        [this](const State& state)
        {
            _vElectrons = state.aElectrons;
            _vUVScroll = state.vUVScroll;
            _vPixelScroll = state.vPixelScroll;
            _nRandomState = state.nRandomState;
        });
    steps.cost = [this] { return TickCost(); };
    _Ticks.Run(_fTime, steps);
    // The window is scaled by calage only, while a tile's size also carries zoom.
    _vectorMin = glm::vec2(-T / 2.0f, -H / 2.0f) * _fCalage;
    _vectorMax = glm::vec2(T / 2.0f, H / 2.0f) * _fCalage;
    _vectorModulo = glm::vec2(W, H) * _fZoom * _fCalage;

    DrawBackground();
    DrawElectrons();
}

void fxBackCircuit::DrawBackground()
{
    if (!_shImgBack.IsImageLoaded()) return;
    const float f = GetFade();
    _shImgBack.Use();
    _shImgBack.SetMulColor(f * _vBackColorMul.r, f * _vBackColorMul.g, f * _vBackColorMul.b);
    _shImgBack._vUVOffset = _vUVScroll;
    // Scale 1 / zoom: zoom 2 samples half the texture, so it appears twice as large.
    _shImgBack._vUVScale = glm::vec2(1.0f / _fZoom);
    _shImgBack.Draw(QUAD_WIDTH_FROM_HEIGHT | QUAD_EXTEND);
    _shImgBack.Unuse();
}

void fxBackCircuit::DrawElectrons()
{
    vector_display* pDisplay = rvSceneDisplay::_pCurrentDisplay;
    rvAssert(pDisplay);
    if (_vElectrons.empty() || !(_vectorModulo.x > 0.0f) || !(_vectorModulo.y > 0.0f)) return;
    const float f = GetFade();
    // Tiles across the window, bounded so that an extreme zoom cannot ask for millions of copies.
    const int nx = std::min(int((_vectorMax.x - _vectorMin.x) / _vectorModulo.x) + 2, 64);
    const int ny = std::min(int((_vectorMax.y - _vectorMin.y) / _vectorModulo.y) + 2, 64);
    for (const ELECTRON& e : _vElectrons)
    {
        if (!e._bVisible) continue;
        const glm::vec3 c = f * e._vColor;
        for (int j = 0; j <= ny; ++j)
        {
            // Copies are laid at whole tiles toward +x and +y from the electron's screen position,
            // skipping those below the window and stopping past its top or right.
            const float y = e._vScreenPos.y + float(j) * _vectorModulo.y;
            if (y >= _vectorMax.y) break;
            if (y < _vectorMin.y) continue;
            for (int k = 0; k <= nx; ++k)
            {
                const float x = e._vScreenPos.x + float(k) * _vectorModulo.x;
                if (x >= _vectorMax.x) break;
                if (x < _vectorMin.x) continue;
                // Once the display's points of the frame are full, the copies left would draw
                // nothing: the first is asked for (the display says it is full), the others not.
                const bool bFull = !vector_display_room_for_four(pDisplay);
                const vector_display_point p(x, y, 0.0f, c.r, c.g, c.b, 0, e._fThickness);
                if (_eDrawMode == 1)
                {
                    // The segment's tail gets the same tile offset as its head, so each copy is
                    // the same short stroke.
                    const vector_display_point q(x - e._vScreenPos.x + e._vScreenPrev.x,
                                                 y - e._vScreenPos.y + e._vScreenPrev.y, 0.0f, c.r, c.g, c.b,
                                                 0, e._fThickness);
                    vector_display_add_line(pDisplay, &p, &q);
                }
                else
                    vector_display_add_dot(pDisplay, &p);
                if (bFull) return;
            }
        }
    }
}

fxDescriptor* fxBackCircuit::GetDescriptor()
{
    // Made once, on the first call.
    static fxDescriptor* s_pDescriptor =
        new fxDescriptor(fxBase::GetDescriptor(), "fxBackCircuit", &fxBackCircuit::Create);
    return s_pDescriptor;
}

fxBase* fxBackCircuit::Create(fxDescriptor* pDescriptor)
{
    return new fxBackCircuit(pDescriptor);
}

fxDescriptor* fxBackCircuit::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    // Registration happens once; later calls return the same descriptor.
    if (!d->_apAttribs.empty()) return d;
    typedef fxBackCircuit T;
    // The editor allows 1 ... 2000, while FitElectronCount bounds the count by MAX_ELECTRONS.
    d->Add(TYPE_INT, "Electron/Count", rvOffsetOf<T>(&T::_nElectronCount))->SetIntRange(1, 2000);
    d->Add(TYPE_COLOR3, "Electron/Color0", rvOffsetOf<T>(&T::_vElectronColor0));
    d->Add(TYPE_COLOR3, "Electron/Color1", rvOffsetOf<T>(&T::_vElectronColor1));
    d->Add(TYPE_VEC2, "Electron/Thickness01", rvOffsetOf<T>(&T::_vThickness01));
    d->Add(TYPE_VEC2, "Electron/Speed01", rvOffsetOf<T>(&T::_vSpeed01));
    d->Add(TYPE_ENUM, "Electron/DrawMode", rvOffsetOf<T>(&T::_eDrawMode))->SetItems(s_apszDrawMode, 2);
    d->Add(TYPE_COLOR3, "BackColorMul", rvOffsetOf<T>(&T::_vBackColorMul));
    d->Add(TYPE_FLOAT, "zoom", rvOffsetOf<T>(&T::_fZoom))->SetRange(0.5f, 2.0f);
    d->Add(TYPE_VEC2, "motion", rvOffsetOf<T>(&T::_vMotion))->SetRange(-100.0f, 100.0f);
    d->Add(TYPE_FLOAT, "calage", rvOffsetOf<T>(&T::_fCalage))->SetRange(0.0f, 1.0f);
    return d;
}
