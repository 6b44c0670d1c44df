#include "engine/rx/scheduler.h"

#include <utility>

namespace engine::rx {

RxScheduler::RxScheduler(Engine& engine) : _engine(engine) {
  _system = _engine.AddSystem(Phase::Update, [this] { Run(); });
}

RxScheduler::~RxScheduler() {
  _engine.RemoveSystem(_system);
  std::vector<std::shared_ptr<Scheduled>> items = std::move(_items);
  _items.clear();
  for (const auto& item : items)
    if (item) item->Unschedule();
}

void RxScheduler::Schedule(std::shared_ptr<Scheduled> item) {
  if (item) _items.push_back(std::move(item));
}

size_t RxScheduler::PendingCount() const {
  size_t n = 0;
  for (const auto& item : _items)
    if (item) ++n;
  return n;
}

void RxScheduler::Run() {
  // Items scheduled by a delivery of this pass wait for the next frame.
  const size_t n = _items.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<Scheduled> item = _items[i];
    if (!item) continue;
    if (item->Pump(_engine.Time())) continue;
    // Index again: a delivery may have scheduled more and moved the list.
    _items[i].reset();
    _holey = true;
  }
  if (_holey) {
    std::erase_if(_items, [](const std::shared_ptr<Scheduled>& p) { return !p; });
    _holey = false;
  }
}

}  // namespace engine::rx
