#pragma once
// Writes every saveable object to storage when the player may be about to leave: on quit,
// on losing focus and on pause. Saves are throttled so that a burst of such events (a pause
// followed at once by a focus loss) writes only once.
#include <vector>

#include "data/database_center.h"

namespace dusk {

// A store that buffers writes and can push them to storage on demand.
class IFlushable {
 public:
  virtual ~IFlushable() = default;
  virtual void Flush() = 0;
};

// Lets any store with a Flush() method serve as the flush target without knowing about this
// interface: `FlushableRef<engine::KeyValueStore> flush{store}; saver.SetFlushTarget(&flush);`
template <class Store>
class FlushableRef final : public IFlushable {
 public:
  explicit FlushableRef(Store& store) : _store(store) {}
  void Flush() override { _store.Flush(); }

 private:
  Store& _store;
};

class AutoSaver {
 public:
  // Seconds after a save during which further save requests are ignored.
  static constexpr float SAVE_INTERVAL = 5.0f;

  // The one saver of the process.
  static AutoSaver& Instance();

  // Objects are saved in the order they registered. Registering an object twice keeps its
  // first place; an object must be removed before it is destroyed.
  void Register(ISaveable* saveable);
  void Remove(ISaveable* saveable);
  bool IsRegistered(const ISaveable* saveable) const;

  // Flushed after every save; may be null (nothing to flush). Not owned.
  void SetFlushTarget(IFlushable* target) { _flushTarget = target; }

  // Saves every registered object and flushes, unless a save ran less than SAVE_INTERVAL
  // seconds ago.
  void SaveAll();

  // Called once a frame with the frame time.
  void Tick(float deltaTime);

  void OnApplicationQuit() { SaveAll(); }
  void OnApplicationFocus(bool hasFocus) {
    if (!hasFocus) SaveAll();
  }
  void OnApplicationPause(bool paused) {
    if (paused) SaveAll();
  }

  // Seconds left until the next save may run; 0 or less means a save may run now.
  float ThrottleTimer() const { return _timer; }

  // Back to a fresh saver: no objects, no flush target, no throttle.
  void Reset();

 private:
  std::vector<ISaveable*> _saveables;
  IFlushable* _flushTarget = nullptr;
  float _timer = 0;
};

}  // namespace dusk
