/*
 * Gives the monster kinds their shared tools: named streams of animation events, a figure cut off
 * at a plane, and helpers for turning figures and handling victims. Events reach a listener
 * through a channel made when its name is first asked for. The cut compares the centre of each
 * mesh with a plane that is set through two named vectors. The helpers keep no state and mostly
 * answer missing or degenerate input with a harmless default.
 */
#include "stage/monster/kinds/kind_support.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/render/components.h"
#include "engine/resources/archive.h"
#include "stage/monster/attack_types.h"
#include "stage/monster/victim_scanner.h"

namespace dusk {

// ---------------------------------------------------------------- animation callback

void MonsterAnimationCallback::Serialize(engine::Archive& ar) {
  ar.Field("animatePhysics", animatePhysics);
}

void MonsterAnimationCallback::Awake() {
  if (!animatePhysics) return;
  if (auto* animator = gameObject().GetComponent<engine::Animator>())
    animator->SetUpdateMode(engine::AnimatorUpdateMode::AnimatePhysics);
}

// Channels are held by pointer, so the reference returned here stays good when a later name makes
// the list grow.
MonsterAnimationCallback::Channel& MonsterAnimationCallback::Find(std::string_view eventName) {
  for (const auto& c : _channels)
    if (c->name == eventName) return *c;
  _channels.push_back(std::make_unique<Channel>());
  _channels.back()->name = std::string(eventName);
  return *_channels.back();
}

engine::rx::Observable<engine::rx::Unit> MonsterAnimationCallback::OnEvent(
    std::string_view eventName) {
  return Find(eventName).subject.AsObservable();
}

// Does not go through Find, so an event nobody asked for adds no channel. It returns straight
// after OnNext, because a listener may ask for a new name and so change the list being walked.
void MonsterAnimationCallback::Raise(std::string_view eventName) {
  for (const auto& c : _channels)
    if (c->name == eventName) {
      c->subject.OnNext();
      return;
    }
}

void MonsterAnimationCallback::OnAnimationEvent(const engine::AnimationEvent& event) {
  Raise(event.name);
}

// ---------------------------------------------------------------- visible half-space

void VisibleHalfSpace::SetVector(std::string_view name, const engine::Vec4& value) {
  if (name == VISIBLE_WORLD_POINT)
    _visibleWorldPoint = value;
  else if (name == VISIBLE_VECTOR)
    _visibleVector = value;
}

engine::Vec4 VisibleHalfSpace::GetVector(std::string_view name) const {
  if (name == VISIBLE_WORLD_POINT) return _visibleWorldPoint;
  if (name == VISIBLE_VECTOR) return _visibleVector;
  return engine::Vec4(0);
}

void VisibleHalfSpace::LateUpdate() {
  // Until the screen is known (a figure not placed yet) the whole figure shows.
  const engine::Vec3 normal(_visibleVector);
  if (glm::dot(normal, normal) == 0) return;
  if (!_partsFound) {
    // The figure's parts are fixed once it is made.
    gameObject().GetComponentsInChildren(_parts, /*includeInactive=*/true);
    _partsFound = true;
  }
  for (engine::render::MeshRenderer* part : _parts) {
    const bool visible = IsVisible(part->transform().Position());
    if (part->Enabled() != visible) part->SetEnabled(visible);
  }
}

bool VisibleHalfSpace::IsVisible(const engine::Vec3& worldPoint) const {
  const engine::Vec3 normal(_visibleVector);
  if (glm::dot(normal, normal) == 0) return true;
  // Only the sign counts, so the vector need not have length 1. With the plane at z = 2 facing +z,
  // a centre at z = 3 gives 1 and shows, while one at 1.5 gives -0.5 and is hidden; a centre on
  // the plane shows.
  return glm::dot(worldPoint - engine::Vec3(_visibleWorldPoint), normal) >= 0;
}

// ---------------------------------------------------------------- helpers

namespace kinds {

float StepLength() { return engine::Engine::Get().Time().fixedDeltaTime; }

void SetUpAxis(engine::Transform& t, const engine::Vec3& direction) {
  const float length = glm::length(direction);
  // Written as a negated test so that a NaN length is turned away too.
  if (!(length > 1e-6f)) return;
  const engine::Vec3 to = direction / length;
  const engine::Vec3 from = t.Up();
  // Rounding can push the product just past 1, where acos gives NaN.
  const float d = std::clamp(glm::dot(from, to), -1.0f, 1.0f);
  engine::Quat turn;
  if (d > 1 - 1e-6f) {
    return;
  } else if (d < -1 + 1e-6f) {
    // Half a turn about any axis square to the up axis.
    engine::Vec3 axis = glm::cross(from, engine::Vec3(1, 0, 0));
    // The first cross product vanishes when the up axis lies along x; z is then square to it. For
    // an up axis of (0, 1, 0) the first try already gives (0, 0, -1).
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(from, engine::Vec3(0, 0, 1));
    turn = glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  } else {
    turn = glm::angleAxis(std::acos(d), glm::normalize(glm::cross(from, to)));
  }
  t.SetRotation(glm::normalize(turn * t.Rotation()));
}

engine::Quat LookRotationFromTo(const engine::Vec3& from, const engine::Vec3& to) {
  const engine::Vec3 d = to - from;
  if (glm::dot(d, d) < 1e-10f) return engine::QuatIdentity();
  return engine::QuatLookRotation(glm::normalize(d));
}

engine::Vec3 LookPointFor(const IVictim& victim, const engine::GameObject* visual) {
  engine::Vec3 p = victim.Transform().Position();
  if (visual) p.y = visual->transform().Position().y;
  return p;
}

void TurnVisualTowards(const engine::Transform& body, engine::GameObject* visual,
                       const engine::Vec3& lookAt, float turnPerFrame, bool level) {
  if (!visual) return;
  engine::Vec3 from = body.Position();
  // Levelling the two heights takes the pitch out of the wanted rotation.
  if (level) from.y = lookAt.y;
  const engine::Quat want = LookRotationFromTo(from, lookAt);
  // The turn is a share of what remains, so at 0.1 the figure closes in ever more slowly instead
  // of turning at a steady rate.
  visual->transform().SetRotation(LerpRotation(visual->transform().Rotation(), want, turnPerFrame));
}

IVictim* TargetInView(VictimScanner* scanner) {
  IVictim* target = scanner ? scanner->GetTarget() : nullptr;
  return target && target->IsTargetable() ? target : nullptr;
}

engine::Quat LerpRotation(const engine::Quat& a, const engine::Quat& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // A quaternion and its negative are the same rotation; flipping the sign when the product is
  // negative makes the blend take the shorter way.
  const engine::Quat target = glm::dot(a, b) < 0 ? -b : b;
  const engine::Quat blend(a.w + (target.w - a.w) * t, a.x + (target.x - a.x) * t,
                           a.y + (target.y - a.y) * t, a.z + (target.z - a.z) * t);
  const float len = glm::length(blend);
  // Two unit rotations less than half a turn apart never blend to zero here; the fallback covers
  // degenerate input, which could not be normalised.
  return len > 1e-6f ? blend / len : b;
}

std::vector<VictimRef> VictimsOf(engine::Collider* const* colliders, int count) {
  std::vector<VictimRef> out;
  for (int i = 0; i < count; ++i) {
    engine::Collider* c = colliders[i];
    if (!c) continue;
    auto* victim = c->gameObject().GetComponent<IVictim>();
    if (!victim) continue;
    // One visitor may show several colliders to one query.
    if (std::any_of(out.begin(), out.end(), [&](const VictimRef& v) { return v.Is(victim); }))
      continue;
    out.emplace_back(victim);
  }
  return out;
}

void LetGoAndDisappear(const VictimRef& victim) {
  IVictim* v = victim.Get();
  if (!v) return;
  // Already going down with its carrier (marked for destruction with it): leave it there.
  if (!v->Transform().gameObject().IsDestroying()) v->Transform().SetParent(nullptr, true);
  v->Disappear();
}

}  // namespace kinds

}  // namespace dusk
