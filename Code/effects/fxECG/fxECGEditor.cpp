// The "ECG" debug window of fxECG, drawn from its Render while an editor frame is being built.
#include "effects/fxECG/fxECG.h"

#include "Factory/rvEditorHook.h"
#include "rvSceneDisplay.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <tuple>

namespace
{
// What the trace's ticks read of the generator that the window may change (the pause is "InterBeat",
// written at every tick).
auto TickedValues(const fxECG::HeartBeat& b)
{
    return std::make_tuple(b._fPersistence, b._nOctaves, b._bShowAtriaDepolarization,
                           b._bShowVentricleDepolarization, b._bShowRepolarization, b._bSeparateColors,
                           b._afPartMax[0], b._afPartMax[1], b._afPartMax[2]);
}

void DrawECGWindow(fxECG& fx)
{
    ImGuiContext* pContext = ImGui::GetCurrentContext();
    if (pContext && pContext->WithinFrameScope)
    {
        bool bOpen = true;
        const auto before = TickedValues(fx._HeartBeat);
        if (ImGui::Begin("ECG", &bOpen))
        {
            ImGui::SliderFloat("Persistence", &fx._fPersistence, 0.0f, 1.0f, "%.3f");
            ImGui::SliderInt("Octaves", &fx._nOctaves, 0, 10);
            ImGui::SliderFloat("scale", &fx._fScale, 0.1f, 10.0f);
            rvSceneDisplay::DrawFreeCameraPanel();
            ImGui::SliderFloat("interBeat", &fx._HeartBeat._fPause, 0.1f, 2.0f);
            ImGui::Checkbox("bShowAtriaDepolarization", &fx._HeartBeat._bShowAtriaDepolarization);
            ImGui::Checkbox("bShowVentricleDepolarization", &fx._HeartBeat._bShowVentricleDepolarization);
            ImGui::Checkbox("bShowRepolarization", &fx._HeartBeat._bShowRepolarization);
            ImGui::Checkbox("bSeparateColors", &fx._HeartBeat._bSeparateColors);
            ImGui::Separator();
            ImGui::Text("Ventricle Depolarization Params");
            ImGui::SliderFloat("FirstPartMax", &fx._HeartBeat._afPartMax[0], 1.0f, 100.0f);
            ImGui::SliderFloat("SecondPartMax", &fx._HeartBeat._afPartMax[1], 1.0f, 100.0f);
            ImGui::SliderFloat("ThirdPartMax", &fx._HeartBeat._afPartMax[2], 1.0f, 100.0f);
            ImGui::SliderInt("Start VectorScene", &fx._nStartVectorScene, 1, 200);
            ImGui::SliderInt("End VectorScene", &fx._nEndVectorScene, fx._nStartVectorScene + 1, 200);
            ImGui::SliderFloat("genAlpha", &fx._fAlpha, 0.0f, 2.0f);
            fx._HeartBeat._fPersistence = fx._fPersistence;
            fx._HeartBeat._nOctaves = fx._nOctaves;
        }
        ImGui::End();
        // The samples made with the old values are forgotten: a move back makes them again.
        if (TickedValues(fx._HeartBeat) != before) fx.Edited();
    }
}

const rvEditorHook<&fxECG::Render>::Install s_Install(&DrawECGWindow);
} // namespace
