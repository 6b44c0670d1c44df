/*
 * Multiplies visitors that enter a gate by cloning them and adding the clones to the wave. A
 * trigger event leads to Multiply, which turns away dead visitors and the gate's own copies, then
 * calls MakeCopy once per extra visitor. The list of remembered copies is what stops a clone from
 * being cloned again here; each gate has its own list, so another gate can still multiply it.
 */
#include "stage/visitor/gates/visitor_multiplier.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/text_mesh.h"
#include "engine/resources/template.h"
#include "framework/game_events.h"
#include "stage/visitor/running/moving_walk.h"
#include "stage/visitor/visitor.h"
#include "stage/wave/wave_manager.h"

namespace dusk {

namespace {
// Copies line up beside the original in this many lanes before the lanes repeat.
constexpr int kLanes = 5;
}  // namespace

// The handle alone reads null both when no manager was given and when it was destroyed; the flag
// tells the two apart for the warning in MakeCopy.
void VisitorMultiplier::SetWaveManager(WaveManager* waveManager) {
  _waveManager = waveManager ? waveManager->HandleAs<WaveManager>() : engine::Handle<WaveManager>();
  _hasWaveManager = waveManager != nullptr;
}

void VisitorMultiplier::Awake() {
  if (engine::render::TextMesh* text = multiplyText.Get())
    text->SetText(engine::Format("x{0}", multiplier));
}

// The second modulo keeps the lane in 0 to 4 for a negative index, since % keeps the sign in C++.
// Index 3 is odd, so it goes to the negative side at 3 / 2 + 1 = 2 units.
engine::Vec3 VisitorMultiplier::CopyOffset(int copyIndex) {
  const int lane = ((copyIndex % kLanes) + kLanes) % kLanes;
  const float side = lane % 2 == 0 ? 1.0f : -1.0f;
  return engine::Vec3(side * static_cast<float>(lane / 2 + 1), 0, 0);
}

bool VisitorMultiplier::HasMultiplied(const Visitor& visitor) const {
  return std::any_of(_multiplied.begin(), _multiplied.end(),
                     [&](const engine::Handle<Visitor>& h) { return h.Get() == &visitor; });
}

void VisitorMultiplier::OnTriggerEnter(engine::Collider& other) {
  if (Visitor* visitor = VisitorOfCollider(other)) Multiply(*visitor);
}

bool VisitorMultiplier::Multiply(Visitor& visitor) {
  if (!visitor.IsAlive() || HasMultiplied(visitor)) return false;
  PlayFX::Play(multiplyFXId, visitor.transform().Position(), &visitor.transform(),
               /*includeSFX=*/true);
  // Handles of destroyed copies are of no more use: a copy that is gone never comes back.
  std::erase_if(_multiplied, [](const engine::Handle<Visitor>& h) { return !h.IsAlive(); });
  // The original counts towards the multiplier: 3 makes copies 0 and 1. A value of 1 or less makes
  // none, and the call still returns true.
  for (int i = 0; i + 1 < multiplier; ++i) MakeCopy(visitor, i);
  return true;
}

Visitor* VisitorMultiplier::MakeCopy(Visitor& original, int copyIndex) {
  engine::GameObject* object = engine::Instantiate(original.gameObject());
  Visitor* copy = object ? object->GetComponent<Visitor>() : nullptr;
  if (!copy) {
    engine::Log::Error(engine::Format("[VisitorMultiplier] {0} could not copy {1}.",
                                      gameObject().Name(), original.gameObject().Name()));
    if (object) engine::Destroy(*object);
    return nullptr;
  }

  std::vector<IEnemy*> enemies;
  // The copy is remembered before it is moved to the original's position and set running, so a
  // trigger event at this gate finds it in the list.
  copy->Initialize();
  Remember(*copy);
  enemies.push_back(copy);
  for (const engine::Handle<Visitor>& handle : copy->GetSplit()) {
    Visitor* child = handle.Get();
    // A split list that names the copy itself must not get it initialized or counted twice.
    if (!child || child == copy) continue;
    child->Initialize();
    Remember(*child);
    enemies.push_back(child);
  }

  copy->SetPathOffset(CopyOffset(copyIndex));

  if (WaveManager* waves = _waveManager.Get()) {
    // The copy and its split children are reported in one call, so the wave takes them on
    // together.
    waves->AppendEnemies(enemies);
  } else if (!_warnedNoWaveManager) {
    _warnedNoWaveManager = true;
    engine::Log::Warning(engine::Format(
        "[VisitorMultiplier] {0} {1}; its copies count for no wave.", gameObject().Name(),
        _hasWaveManager ? "outlived the wave manager" : "was never given the wave manager"));
  }

  // Path and health come from the original as it is now, written after Initialize has run on the
  // copy.
  Visitor::CopyPath(original, *copy);
  Visitor::CopyHP(original, *copy);

  // The copy starts on the original's own spot; its sideways distance was handed over only as the
  // path offset.
  copy->transform().SetPosition(original.transform().Position());
  copy->StartRunningImmediately();
  PlayFX::Play(multiplyFXId, copy->transform().Position(), &copy->transform(),
               /*includeSFX=*/true);
  return copy;
}

void VisitorMultiplier::Remember(Visitor& copy) { _multiplied.push_back(copy.HandleAs<Visitor>()); }

void VisitorMultiplier::Serialize(engine::Archive& ar) {
  ar.Field("multiplier", multiplier);
  ar.Field("multiplyText", multiplyText);
  ar.Field("multiplyFXId", multiplyFXId);
}

}  // namespace dusk
