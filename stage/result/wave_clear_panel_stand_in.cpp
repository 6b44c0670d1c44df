/*
 * Logs the coin box change in place of a panel and schedules the closed signal.
 */
#include "stage/result/wave_clear_panel_stand_in.h"

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace dusk {

void WaveClearPanelStandIn::Show(const WaveClearData& data) {
  engine::Log::Debug(engine::Format("[WaveClearPanelStandIn] coin box {0} -> {1}",
                                    data.coinBoxData.previousCoinInBox,
                                    data.coinBoxData.currentCoinInBox));
  // Drops a close still pending from an earlier Show, so it cannot fire early.
  _pending.Clear();
  _pending.Add(engine::rx::TimerFrame(1).Subscribe([this] { _closed.OnNext(); }));
}

}  // namespace dusk
