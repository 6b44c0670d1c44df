#pragma once
// One placement slot of a house: it takes floor monsters or wall monsters, shows a marker
// while it is free and the deployment has shown it, and lights up or dims while a card is
// dragged, depending on whether the card's monster could stand on it.
#include <vector>

#include "cards/dragpoint/deployable.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/render/components.h"
#include "engine/render/material.h"
#include "engine/resources/archive.h"
#include "engine/rx/rx.h"
#include "framework/shared_types.h"

namespace dusk {

class DragPoint final : public engine::Component {
 public:
  enum class EmphasizeType : int { None = 0, Emphasized = 1, Ignored = 2 };

  // Where the direction pointer sits on a wall slot and on a floor slot, in the slot's own
  // space: out of the wall, or one step ahead on the floor.
  static constexpr engine::Vec3 WALL_POINTER_POSITION{0, 0.5f, 0};
  static constexpr float WALL_POINTER_PITCH = -90.0f;
  static constexpr engine::Vec3 FLOOR_POINTER_POSITION{0, 0, 1};

  LocatePlaceType GetLocatePlaceType() const { return _locatePlaceType; }
  // The monster on the slot; null when the slot is free. A deployable that is a component
  // and has been destroyed without the slot being reset no longer counts as held.
  IDeployable* Deployed() const;
  bool IsFree() const { return Deployed() == nullptr; }

  // Takes `deployable`, replacing whatever was there (a merge), and hides the marker.
  void Deploy(IDeployable* deployable);
  // Frees the slot and shows the marker.
  void ResetPoint();
  // Shows the marker, only while the slot is free.
  void Show();
  void Hide();
  // A locked slot cannot be hit by the pointer and ignores drags.
  void Lock();
  void Unlock();
  bool IsLocked() const { return _locked; }

  EmphasizeType GetEmphasizeType() const { return _emphasizeType.Value(); }
  bool IsMarkerShown() const;

  void Awake() override;
  void Start() override;
  void Update() override;

  void Serialize(engine::Archive& ar);

 private:
  void ApplyEmphasis(EmphasizeType type);
  void PlaceDirectionPointer();
  engine::Collider* HitVolume() const;

  LocatePlaceType _locatePlaceType = LocatePlaceType::Floor;
  engine::Handle<engine::GameObject> _directionPointer;
  engine::Handle<engine::GameObject> _rendererObject;
  std::vector<engine::Handle<engine::render::MeshRenderer>> _renderers;
  engine::render::Material _defaultMaterial;
  engine::render::Material _emphasizedMaterial;
  engine::render::Material _ignoredMaterial;
  engine::Handle<engine::GameObject> _pointingObject;
  engine::Handle<engine::Collider> _collider;

  engine::rx::ReactiveProperty<EmphasizeType> _emphasizeType{EmphasizeType::None};
  IDeployable* _deployed = nullptr;
  // Set when the deployable is a component, so its destruction is noticed.
  engine::Handle<engine::Component> _deployedLife;
  bool _deployedIsComponent = false;
  bool _locked = false;
};

}  // namespace dusk
