/*
 * Keeps track of what stands on a slot and drives its two separate displays. The marker is
 * switched directly by Show, Hide, Deploy and ResetPoint; the emphasis is a reactive value that
 * drag events set and ApplyEmphasis turns into materials and the pointing object. Awake connects
 * the value to the look, and Start then connects the drag events to the value.
 */
#include "cards/dragpoint/drag_point.h"

#include "framework/event_bus.h"
#include "framework/game_events.h"

namespace dusk {

IDeployable* DragPoint::Deployed() const {
  // Only a component has a life that can be checked; any other deployable counts as held until
  // ResetPoint or the next Deploy.
  if (_deployedIsComponent && !_deployedLife.IsAlive()) return nullptr;
  return _deployed;
}

void DragPoint::Deploy(IDeployable* deployable) {
  Hide();
  _deployed = deployable;
  // IDeployable is not itself a component, so the cast looks at the real object behind it. A null
  // deployable gives a null component and leaves the slot free, though with its marker hidden.
  auto* component = dynamic_cast<engine::Component*>(deployable);
  _deployedIsComponent = component != nullptr;
  _deployedLife = component ? component->GetHandle() : engine::Handle<engine::Component>();
}

void DragPoint::ResetPoint() {
  _deployed = nullptr;
  _deployedIsComponent = false;
  _deployedLife.Reset();
  if (engine::GameObject* marker = _rendererObject.Get()) marker->SetActive(true);
}

void DragPoint::Show() {
  // A taken slot ignores the call, so a whole group can be shown without checking each slot first.
  if (!IsFree()) return;
  if (engine::GameObject* marker = _rendererObject.Get()) marker->SetActive(true);
}

void DragPoint::Hide() {
  if (engine::GameObject* marker = _rendererObject.Get()) marker->SetActive(false);
}

bool DragPoint::IsMarkerShown() const {
  const engine::GameObject* marker = _rendererObject.Get();
  return marker && marker->ActiveSelf();
}

void DragPoint::Lock() {
  _locked = true;
  // The disabled collider keeps pointer hits away, while the flag stops the slot from lighting up
  // or dimming when a drag begins.
  if (engine::Collider* volume = HitVolume()) volume->SetEnabled(false);
}

void DragPoint::Unlock() {
  // The emphasis is not caught up here: a slot unlocked during a drag keeps its look until the
  // next drag event.
  _locked = false;
  if (engine::Collider* volume = HitVolume()) volume->SetEnabled(true);
}

engine::Collider* DragPoint::HitVolume() const {
  if (engine::Collider* authored = _collider.Get()) return authored;
  // A slot authored without naming its volume uses the one on its own object.
  return gameObject().GetComponent<engine::Collider>();
}

void DragPoint::Awake() {
  // Hears the current look at once: a slot opens in its default look whatever its marker was
  // authored with.
  engine::rx::AddTo(_emphasizeType.Subscribe([this](EmphasizeType type) { ApplyEmphasis(type); }),
                    *this);
}

void DragPoint::Start() {
  engine::rx::AddTo(
      EventBus::GetSubject<BeginDragMonsterCard>().Subscribe([this](const BeginDragMonsterCard& e) {
        // A locked slot keeps its default look: the tutorial points at one
        // slot only.
        if (_locked) return;
        // Only the place type counts, not whether the slot is taken: a wall monster's card
        // emphasizes occupied wall slots as well and dims the floor slots.
        _emphasizeType.SetValue(e.locatePlaceType == _locatePlaceType ? EmphasizeType::Emphasized
                                                                      : EmphasizeType::Ignored);
      }),
      *this);
  // The two events that end a drag reset the look without asking for the lock, so a slot locked in
  // the middle of a drag also returns to its default.
  engine::rx::AddTo(
      EventBus::GetSubject<CancelDragMonsterCard>().Subscribe(
          [this](const CancelDragMonsterCard&) { _emphasizeType.SetValue(EmphasizeType::None); }),
      *this);
  engine::rx::AddTo(
      EventBus::GetSubject<MonsterDeployed>().Subscribe(
          [this](const MonsterDeployed&) { _emphasizeType.SetValue(EmphasizeType::None); }),
      *this);
  PlaceDirectionPointer();
}

// Placing the pointer again on each update overrides whatever else moved it in the meantime.
void DragPoint::Update() { PlaceDirectionPointer(); }

void DragPoint::PlaceDirectionPointer() {
  engine::GameObject* pointer = _directionPointer.Get();
  if (!pointer) return;
  engine::Transform& t = pointer->transform();
  if (_locatePlaceType == LocatePlaceType::Wall) {
    t.SetLocalPosition(WALL_POINTER_POSITION);
    t.SetLocalEulerAngles({WALL_POINTER_PITCH, 0, 0});
  } else {
    t.SetLocalPosition(FLOOR_POINTER_POSITION);
    t.SetLocalRotation(engine::QuatIdentity());
  }
}

void DragPoint::ApplyEmphasis(EmphasizeType type) {
  const engine::render::Material& material = type == EmphasizeType::Ignored ? _ignoredMaterial
                                             : type == EmphasizeType::Emphasized
                                                 ? _emphasizedMaterial
                                                 : _defaultMaterial;
  for (const engine::Handle<engine::render::MeshRenderer>& r : _renderers)
    if (engine::render::MeshRenderer* renderer = r.Get()) renderer->material = material;
  if (engine::GameObject* pointing = _pointingObject.Get())
    pointing->SetActive(type == EmphasizeType::Emphasized);
}

// Only authored settings are listed; the held deployable, the lock and the emphasis are runtime
// state and start from their defaults.
void DragPoint::Serialize(engine::Archive& ar) {
  ar.Field("locatePlaceType", _locatePlaceType,
           {{"Floor", LocatePlaceType::Floor}, {"Wall", LocatePlaceType::Wall}});
  ar.Field("directionPointer", _directionPointer);
  ar.Field("rendererObject", _rendererObject);
  ar.Field("renderers", _renderers);
  ar.Field("defaultMaterial", _defaultMaterial);
  ar.Field("emphasizedMaterial", _emphasizedMaterial);
  ar.Field("ignoredMaterial", _ignoredMaterial);
  ar.Field("pointingObject", _pointingObject);
  ar.Field("collider", _collider);
}

}  // namespace dusk
