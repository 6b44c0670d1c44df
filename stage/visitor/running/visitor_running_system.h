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
  // Changes whenever a runner joins or leaves, so a walker of the list can tell that what it
  // worked out for the list last time still holds.
  uint64_t Generation() const { return _generation; }

 private:
  std::vector<Running*> _states;
  uint64_t _generation = 0;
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
  // The frame of `parent` in _frames, added when it is not there yet.
  uint32_t FrameOf(const engine::Transform* parent);
  void RehashFrames(size_t slots);
  // Asks the memory for the runners a few places after `k` of `n`.
  void Prefetch(size_t k, size_t n) const;

  engine::Engine& _engine;
  RunningList& _list;
  RunningCrowd _crowd;
  // What the list looked like at the last step, and each runner's parent's entry in _frames.
  // They are kept while nobody joins or leaves (most steps), so a step does not copy the list
  // and look every parent up again; a runner whose parent changed is looked up anew.
  std::vector<Running*> _stepping;
  uint64_t _steppingGeneration = ~uint64_t{0};
  static constexpr uint32_t kNoFrame = 0xffffffffu;
  std::vector<uint32_t> _frameIndex;  // per runner: its parent's entry in _frames
  std::vector<Running::ParentFrame> _frames;
  // The step each frame was last worked out in: a parent may move between steps, so a frame
  // is worked out afresh, once, by the first runner of a step that stands in it. Only live
  // runners lead to their parents, so a frame whose parent has gone is never read.
  std::vector<uint64_t> _frameStep;
  uint64_t _step = 0;
  std::vector<uint32_t> _frameSlots;  // parents hashed to their entry in _frames
  engine::rx::Disposable _waveLoaded;
  int _system = 0;
};

}  // namespace dusk
