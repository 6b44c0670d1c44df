/*
 * Prepares a visitor's path on entry and carries its pose and progress into and out of the crowd
 * arrays in each physics step. OnEnter copies and measures the path, then registers the state;
 * from then on the running system calls WriteStepInputs for the whole list, steps the crowd and
 * calls ReadStepResults, until leaving or destroying the state takes it off the list. Both calls
 * of a step need the same entry and parent frame, as the second undoes the first's conversion to
 * world space.
 */
#include "stage/visitor/running/running_state.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "stage/visitor/running/moving_walk_bonus.h"
#include "stage/visitor/running/path_provider.h"
#include "stage/visitor/running/visitor_running_system.h"
#include "stage/visitor/visitor.h"
#include "stage/visitor/visitor_fsm.h"

namespace dusk {

using engine::Vec3;

Running::Running(Visitor& visitor)
    : FixedUpdateState<Visitor>(visitor), _transform(visitor.transform()) {}

Running::~Running() {
  // A machine torn down without leaving its state must not leave the state behind in the
  // list the running system walks.
  if (_list) _list->Remove(*this);
}

Vec3 Running::Position() const { return _transform.Position(); }

// The list inserts by this number, and its order decides who gives way in the separation pass.
int Running::SiblingIndex() const { return _transform.GetSiblingIndex(); }

void Running::OnEnter() {
  _path.clear();
  if (PathProvider* provider = _target.GetPathProvider().get()) {
    const Vec3& offset = _target.PathOffset();
    if (offset == Vec3(0, 0, 0))
      _path = provider->GetPath();
    else
      _path = provider->GetPathWithOffset(offset);
  }

  const int32_t count = static_cast<int32_t>(_path.size());
  // The index outlives an exit, so it may not fit the new path: 5 on a path of 3 points becomes 2.
  // The inner max keeps the upper bound at 0 for an empty path, as std::clamp needs.
  currentPathIndex = std::clamp(currentPathIndex, 0, std::max(0, count - 1));
  _totalPathLength = 0;
  if (count > 0) {
    // Points already passed don't count: 3 units away from point 1, with 4 more to the last point
    // 2, the total is 7.
    _totalPathLength = glm::distance(Position(), _path[static_cast<size_t>(currentPathIndex)]);
    for (int32_t i = currentPathIndex; i + 1 < count; ++i)
      _totalPathLength +=
          glm::distance(_path[static_cast<size_t>(i)], _path[static_cast<size_t>(i + 1)]);
  }

  _target.SetAnimatorBool(Visitor::kParamRunning, true);
  _target.SetMainColliderEnabled(true);
  _target.SetExclamationMarkVisible(false);
  _target.NotifyStartRunning();

  if (count == 0) {
    // Nowhere to run: letting it out keeps the wave from waiting for it for ever.
    engine::Log::Error(engine::Format(
        "Visitor '{0}' has no path to run (no path drawer and no exit point); it leaves at once.",
        _target.gameObject().Name()));
    _target.RaiseEvent(VisitorFSM::EXIT);
    return;
  }
  VisitorRunningSystem::Register(*this);
}

void Running::OnExit() {
  _target.NotifyExitRunning();
  _target.SetMainColliderEnabled(false);
  // Null if an empty path kept OnEnter from registering.
  if (_list) _list->Remove(*this);
}

void Running::WriteStepInputs(RunningCrowd::Arrays& a, size_t k, float deltaTime,
                              const ParentFrame& frame) {
  MovingWalkBonus& walk = _target.GetMovingWalkBonus();
  walk.Fade(deltaTime);
  const engine::Transform& t = _transform;
  if (frame.identity) {
    a.position[k] = t.LocalPosition();
    a.rotation[k] = t.LocalRotation();
  } else {
    // The 1 in w makes the parent's translation apply.
    a.position[k] = Vec3(frame.toWorld * engine::Vec4(t.LocalPosition(), 1));
    a.rotation[k] = frame.rotation * t.LocalRotation();
  }
  a.speed[k] = _target.PanicSpeed() * _target.SpeedMultiplier();
  a.bonus[k] = walk.BonusVector();
  // Borrowed pointer: _path must stay unchanged until the crowd has stepped.
  a.path[k] = _path.data();
  a.pathCount[k] = static_cast<int32_t>(_path.size());
  a.pathIndex[k] = currentPathIndex;
  a.arrivedDistance[k] = _target.ArrivedDistance();
}

void Running::ReadStepResults(const RunningCrowd::Arrays& a, size_t k, float deltaTime,
                              const ParentFrame& frame) {
  velocity = a.velocity[k];
  _direction = a.direction[k];
  _pathDirection = a.pathDirection[k];
  // The largest turn allowed in this step, not the turn made: 3.6 degrees for a step of 0.02 s.
  _angularSpeed = deltaTime * RunningCrowd::kTurnDegreesPerSecond;
  if (frame.identity)
    _transform.SetLocalPositionAndRotation(a.position[k], a.rotation[k]);
  else
    _transform.SetLocalPositionAndRotation(Vec3(frame.toLocal * engine::Vec4(a.position[k], 1)),
                                           frame.inverseRotation * a.rotation[k]);
  _elapsedDistance += a.moved[k];
  _target.SetDistanceLeft(_totalPathLength - _elapsedDistance);
  currentPathIndex = a.pathIndex[k];
  if (a.finished[k]) _target.RaiseEvent(VisitorFSM::EXIT);
}

}  // namespace dusk
