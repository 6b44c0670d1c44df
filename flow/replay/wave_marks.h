#pragma once
// Follows the house phases on the event bus and writes a mark for each wave that starts, is
// cleared or is lost (WaveMarkLine), so a replay that goes otherwise is caught at the wave
// where it parts from its recording, not only when a house ends, or never.
#include <functional>
#include <string>

#include "engine/rx/rx.h"

namespace dusk::replay {

class WaveMarks {
 public:
  explicit WaveMarks(std::function<void(const std::string&)> onMark);
  ~WaveMarks();
  WaveMarks(const WaveMarks&) = delete;
  WaveMarks& operator=(const WaveMarks&) = delete;

 private:
  std::function<void(const std::string&)> _onMark;
  engine::rx::CompositeDisposable _subscriptions;
};

}  // namespace dusk::replay
