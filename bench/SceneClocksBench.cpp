// What a far move costs the scene simulations at the bounds of their parameters: the first frame of
// an item that started ten million seconds before it, in a frame of its own (one budget, about a
// tenth of a second), and a move back from 20 s to 12 s after a play from the start (a snapshot's
// ticks at most). The counter "ticks" is what the move ran; the time is what it cost. No GL: the
// simulations alone (the tunnel's travel, the heart trace, the eye layers, the machine's gears,
// the logo's rays, the runner's clips).
#include "Factory/Drivers/ExpressionDriver.h"
#include "Factory/Drivers/KeyFrameDriver.h"
#include "Factory/Factory.h"
#include "Factory/fxDescriptor.h"
#include "Sequencer/rvSimulationTicks.h"
#include "effects/fxAnimation/fxAnimation.h"
#include "effects/fxBBC/fxBBC.h"
#include "effects/fxECG/fxECG.h"
#include "effects/fxTunnelPattern3d/fxTunnelPattern3d.h"
#include "effects/nanoSVGScene/nanoSVGScene.h"
#include "effects/rvEyesUniverse/rvEyesUniverse.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace
{
template <class T> std::unique_ptr<T> New()
{
    if (!Factory::_pInstance) new Factory();
    return std::unique_ptr<T>(static_cast<T*>(T::Create(T::RegisterAttributes())));
}

// A simulation brought to a time (its clock's run), and its clock.
struct Scene
{
    std::function<void(float)> at;
    std::function<rvSimulationTicks&()> ticks;
    std::function<rvSimulationTicks::Plan()> run;
    std::shared_ptr<void> keep;
};

template <class T>
Scene SceneOf(std::unique_ptr<T> p, std::function<void(T&)> advance)
{
    T* e = p.get();
    Scene s;
    s.at = [e, advance](float t)
    {
        e->_fTime = t;
        advance(*e);
    };
    s.ticks = [e]() -> rvSimulationTicks& { return e->_Ticks; };
    s.run = [e]() { return e->_Run; };
    s.keep = std::shared_ptr<T>(p.release());
    return s;
}

// Each at the bound of its parameters.
Scene Make(int nKind)
{
    switch (nKind)
    {
    case 0:
    {
        // The tunnel, its speed driven by an expression (read at each tick's middle).
        auto t = New<fxTunnelPattern3d>();
        static_cast<ExpressionDriver*>(
            t->SetDriver(t->_pDescriptor->FindAttrib("Main/Speed"), NoneDriver::DRIVER_EXPRESSION))
            ->_sExpression = "40 + 30*exp(-4*fract(x/0.48))";
        return SceneOf<fxTunnelPattern3d>(std::move(t), [](fxTunnelPattern3d& e) { e.UpdateDepth(-1.0f); });
    }
    case 1:
    {
        auto e = New<fxECG>();
        e->_HeartBeat._nOctaves = 8; // the noise's most octaves
        e->_HeartBeat._fPersistence = 0.5f;
        e->_fInterBeat = 0.1f;
        return SceneOf<fxECG>(std::move(e), [](fxECG& x) { x.Trace(); });
    }
    case 2:
    {
        // Its speeds and colour keyed as the demo's item keys its colour: eight drivers applied at
        // each tick's time.
        auto e = New<rvEyesUniverse>();
        for (float& f : e->_afSpeed)
            f = 20.f;
        for (const char* psz : {"Speed0", "Speed1", "Base Color.x", "Base Color.y", "Base Color.z", "Base Color.w",
                                "Global Offset.x", "Global Offset.y"})
        {
            auto* keys = static_cast<KeyFrameDriver*>(
                e->SetDriver(e->_pDescriptor->FindAttrib(psz), NoneDriver::DRIVER_KEYFRAME));
            keys->_eInterpolation = KeyFrameDriver::INTERPOLATION_SMOOTHSTEP;
            for (int k = 0; k < 4; ++k)
                keys->AddKey(2.9f * float(k), 5.f + float(k));
        }
        return SceneOf<rvEyesUniverse>(std::move(e), [](rvEyesUniverse& x) { x.Travel(); });
    }
    case 3:
    {
        // A machine of 500 gears, half of them stepped.
        auto s = New<nanoSVGScene>();
        for (int i = 0; i < 500; ++i)
        {
            nanoSVGPart* part = new nanoSVGPart();
            part->_fSpeed = 0.01f * float(i % 7);
            part->_bStepped = i % 2 == 0;
            s->_SVG._apParts.push_back(part);
            s->_aInitTurns.push_back({part->_vAngles, part->_vHeldAngles, part->_fTimer});
        }
        return SceneOf<nanoSVGScene>(std::move(s), [](nanoSVGScene& x) { x.TurnParts(); });
    }
    case 4:
    {
        // The rays of 1,000 items (the bound of "Item Count"), growing all the way.
        auto b = New<fxBBC>();
        b->_nItemCount = fxBBC::kMaxItems;
        b->_fRadiusInit = 5.f;
        b->_fRadius = 5.f;
        b->_fRadiusTarget = 1000.f;
        b->_fRadiusSpeed = 6.5f;
        b->_fLenghtSpeed = 0.01f;
        b->BuildItems(true);
        return SceneOf<fxBBC>(std::move(b), [](fxBBC& x) { x.AdvanceTo(x._fTime); });
    }
    default:
    {
        auto a = New<fxAnimation>();
        a->_Model._aAnimations.resize(4);
        for (size_t i = 0; i < 4; ++i)
            a->_Model._aAnimations[i]._fEnd = 0.8f + 0.2f * float(i);
        return SceneOf<fxAnimation>(std::move(a), [](fxAnimation& x) { x.PlayClips(); });
    }
    }
}
} // namespace

// The first frame ten million seconds into the item.
static void BM_SceneFarStart(benchmark::State& state)
{
    long nTicks = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Scene s = Make(int(state.range(0)));
        state.ResumeTiming();
        {
            rvSimulationFrame frame;
            s.at(1e7f);
        }
        nTicks = s.run().Count();
    }
    state.counters["ticks"] = double(nTicks);
}
BENCHMARK(BM_SceneFarStart)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// A move back from 20 s to 12 s after a play from the start in frames of a tenth of a second:
// from the snapshot at 10 s.
static void BM_SceneMoveBack(benchmark::State& state)
{
    Scene s = Make(int(state.range(0)));
    for (int n = 0; n <= 200; ++n)
        s.at(0.1f * float(n));
    long nTicks = 0;
    for (auto _ : state)
    {
        {
            rvSimulationFrame frame;
            s.at(12.f);
        }
        nTicks = s.run().Count();
        state.PauseTiming();
        s.at(20.f);
        state.ResumeTiming();
    }
    state.counters["ticks"] = double(nTicks);
}
BENCHMARK(BM_SceneMoveBack)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
