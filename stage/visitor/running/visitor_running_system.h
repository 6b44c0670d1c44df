#pragma once
// Moves every running visitor of the house once per physics step, in one place: visitors
// have no physics bodies to move them, and stepping them together is what lets crowding be
// handled between neighbours rather than per visitor.
#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "engine/rx/rx.h"
#include "stage/visitor/running/running_crowd.h"
#include "stage/visitor/running/running_state.h"

namespace dusk {

class WaveManager;

// The running visitors of an engine, kept in ascending order of the sibling index of each
// visitor's transform; equal indices keep the order they came in. One list serves every
// running system of the engine (there is one house at a time).
class RunningList final : public engine::EngineService {
 public:
  explicit RunningList(engine::Engine&) {}
  ~RunningList() override;

  void Register(Running& running);
  void Remove(Running& running);
  void Clear();
  const std::vector<Running*>& States() const { return _states; }
  bool Contains(const Running& running) const;

 private:
  std::vector<Running*> _states;
};

class VisitorRunningSystem {
 public:
  static constexpr uint64_t SEED = 1259829;

  // Empties the running list, and draws tie-breaks afresh with every wave the manager loads,
  // so each wave replays the same separations. With `hookIntoEngine` it ticks itself after
  // the visitors' machines in every physics step; otherwise its owner calls FixedTick.
  explicit VisitorRunningSystem(WaveManager* waveManager, bool hookIntoEngine = true);
  ~VisitorRunningSystem();
  VisitorRunningSystem(const VisitorRunningSystem&) = delete;
  VisitorRunningSystem& operator=(const VisitorRunningSystem&) = delete;

  // The list of the current engine, which the running states join and leave.
  static void Register(Running& running);
  static void Remove(Running& running);
  static const std::vector<Running*>& Runnings();

  void FixedTick();

  // The grid is the default; the pairwise pass is the plain rule, kept to check the grid.
  void SetSeparation(RunningCrowd::Separation separation) { _crowd.SetSeparation(separation); }
  // What the last physics step worked on.
  const RunningCrowd& Crowd() const { return _crowd; }
  // Back to the first tie-break of a wave.
  void Reseed() { _crowd.Reseed(SEED); }

 private:
  engine::Engine& _engine;
  RunningList& _list;
  RunningCrowd _crowd;
  std::vector<Running*> _stepping;
  std::vector<size_t> _frameIndex;  // per runner: its parent's entry in _frames
  std::vector<Running::ParentFrame> _frames;
  static constexpr uint32_t kNoFrame = 0xffffffffu;
  std::vector<uint32_t> _frameSlots;  // parents hashed to their entry in _frames
  engine::rx::Disposable _waveLoaded;
  int _system = 0;
};

}  // namespace dusk
