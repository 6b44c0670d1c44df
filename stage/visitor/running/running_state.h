#pragma once
// The state in which a visitor runs its path. The state itself only prepares the path and
// keeps the visitor's progress along it; the running system moves every running visitor
// together, once per physics step.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "framework/fsm.h"
#include "stage/visitor/running/running_crowd.h"

namespace dusk {

class Visitor;
class RunningList;

class Running final : public FixedUpdateState<Visitor> {
 public:
  explicit Running(Visitor& visitor);
  ~Running() override;

  // The point being headed for. Kept across exits so that a copy can start where its
  // original is; a portal resets it.
  int32_t currentPathIndex = 0;
  // This physics step's velocity, units per second.
  engine::Vec3 velocity{0, 0, 0};

  void OnEnter() override;
  void OnExit() override;

  Visitor& GetVisitor() const { return _target; }
  engine::Vec3 Position() const;
  int SiblingIndex() const;
  engine::Transform& Transform() const { return _transform; }

  const std::vector<engine::Vec3>& Path() const { return _path; }
  float TotalPathLength() const { return _totalPathLength; }
  float ElapsedDistance() const { return _elapsedDistance; }
  const engine::Vec3& Direction() const { return _direction; }
  const engine::Vec3& PathDirection() const { return _pathDirection; }
  float AngularSpeed() const { return _angularSpeed; }

  // The pose of the space a visitor's transform lives in, worked out once per step for all
  // the visitors of one parent (a wave) rather than once per visitor.
  struct ParentFrame {
    const engine::Transform* parent = nullptr;  // null: the scene root
    engine::Mat4 toWorld{1.0f};
    engine::Mat4 toLocal{1.0f};
    engine::Quat rotation = engine::QuatIdentity();
    engine::Quat inverseRotation = engine::QuatIdentity();
    // The parent sits at the origin unturned and unscaled (a wave object as authored):
    // local and world poses are the same.
    bool identity = true;
  };

  // The running system's side of a step: the state's inputs go into entry `k` of the crowd's
  // arrays (fading the walkway push first), and after the passes its results come back.
  // `frame` is the frame of the visitor's parent.
  void WriteStepInputs(RunningCrowd::Arrays& arrays, size_t k, float deltaTime,
                       const ParentFrame& frame);
  void ReadStepResults(const RunningCrowd::Arrays& arrays, size_t k, float deltaTime,
                       const ParentFrame& frame);

 private:
  friend class RunningList;

  std::vector<engine::Vec3> _path;
  float _totalPathLength = 0;
  // Not reset on entry: after a portal the distance left counts what was run before.
  float _elapsedDistance = 0;
  engine::Vec3 _direction{0, 0, 0};
  engine::Vec3 _pathDirection{0, 0, 0};
  float _angularSpeed = 0;
  RunningList* _list = nullptr;  // the list this state is registered in, if any
  // The visitor's own transform, read and written in every step.
  engine::Transform& _transform;
};

}  // namespace dusk
