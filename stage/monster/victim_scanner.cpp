#include "stage/monster/victim_scanner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dusk {

// The shared set: victims some scanner has locked on to. Keyed by the victim's address but
// kept with its life token, so a victim that died while locked never makes a newcomer at the
// same address look taken. Dead entries are pruned as the set grows.
struct VictimScanner::GlobalLocks {
  std::unordered_map<const IVictim*, VictimRef> entries;
  size_t pruneAt = 64;

  bool Contains(const IVictim* victim) const {
    auto it = entries.find(victim);
    return it != entries.end() && it->second.Is(victim) &&
           (!it->second.Token() || it->second.Token()->alive);
  }
  bool Contains(const VictimRef& victim) const {
    auto it = entries.find(victim.Raw());
    return it != entries.end() && it->second == victim && victim.Exists();
  }
  void Prune() {
    std::erase_if(entries, [](const auto& kv) { return !kv.second.Exists(); });
    pruneAt = std::max<size_t>(64, entries.size() * 2);
  }
};

VictimScanner::GlobalLocks& VictimScanner::_globalLockedOnVictims() {
  static GlobalLocks locks;
  return locks;
}

VictimScanner::~VictimScanner() {
  for (auto& [victim, subscription] : _teleportSubscription) subscription.Dispose();
}

bool VictimScanner::IsLockedByAnyScanner(const IVictim* victim) {
  return _globalLockedOnVictims().Contains(victim);
}

size_t VictimScanner::GlobalLockedCount() {
  GlobalLocks& locks = _globalLockedOnVictims();
  locks.Prune();
  return locks.entries.size();
}

void VictimScanner::AddGlobalLock(const VictimRef& victim) {
  GlobalLocks& locks = _globalLockedOnVictims();
  locks.entries.insert_or_assign(victim.Raw(), victim);
  if (locks.entries.size() >= locks.pruneAt) locks.Prune();
}

void VictimScanner::RemoveGlobalLock(const VictimRef& victim) {
  GlobalLocks& locks = _globalLockedOnVictims();
  auto it = locks.entries.find(victim.Raw());
  // Only the entry of this very victim: a newcomer at a dead one's address keeps its own.
  if (it != locks.entries.end() && (it->second == victim || !it->second.Exists()))
    locks.entries.erase(it);
}

namespace {
// NaN would break the order the sort relies on; a victim without a sensible distance goes
// last among its equals.
float DistanceKey(const VictimRef& v) {
  IVictim* victim = v.Get();
  if (!victim) return std::numeric_limits<float>::infinity();
  const float d = victim->DistanceLeft();
  return std::isnan(d) ? std::numeric_limits<float>::infinity() : d;
}
}  // namespace

bool VictimScanner::ComesBefore(const VictimRef& a, const VictimRef& b) {
  const GlobalLocks& locks = _globalLockedOnVictims();
  const bool aLocked = locks.Contains(a);
  const bool bLocked = locks.Contains(b);
  if (aLocked != bLocked) return bLocked;
  return DistanceKey(a) < DistanceKey(b);
}

void VictimScanner::SortByPriority() {
  // Stable: victims equal in priority keep their order of arrival, so a replay picks alike.
  std::stable_sort(_victimsInRange.begin(), _victimsInRange.end(), ComesBefore);
}

void VictimScanner::ForgetTeleport(const IVictim* victim) {
  auto it = _teleportSubscription.find(victim);
  if (it == _teleportSubscription.end()) return;
  it->second.Dispose();
  _teleportSubscription.erase(it);
}

void VictimScanner::Clean() {
  // A victim cleaning drops leaves its teleport subscription too: should it come back into
  // reach later, it is followed afresh instead of tripping over a stale entry.
  std::erase_if(_victimsInRange, [this](const VictimRef& v) {
    if (v.IsTargetable()) return false;
    ForgetTeleport(v.Raw());
    return true;
  });
  std::erase_if(_lockedOnVictims, [this](const VictimRef& v) {
    if (v.IsTargetable() && IsVictimInRange(v.Raw())) return false;
    RemoveGlobalLock(v);
    return true;
  });
}

bool VictimScanner::IsVictimInRange(const IVictim* victim) const {
  return std::any_of(_victimsInRange.begin(), _victimsInRange.end(),
                     [victim](const VictimRef& v) { return v.Is(victim); });
}

bool VictimScanner::IsLockedHere(const VictimRef& victim) const {
  return std::find(_lockedOnVictims.begin(), _lockedOnVictims.end(), victim) !=
         _lockedOnVictims.end();
}

void VictimScanner::LockOn(const VictimRef& victim) {
  _lockedOnVictims.push_back(victim);
  AddGlobalLock(victim);
}

bool VictimScanner::HaveTarget() {
  Clean();
  return !_victimsInRange.empty();
}

IVictim* VictimScanner::GetTarget() {
  Clean();
  if (_lockedOnVictims.empty()) {
    SortByPriority();
    if (_victimsInRange.empty()) return nullptr;
    LockOn(_victimsInRange.front());
  }
  return _lockedOnVictims.front().Get();
}

std::vector<VictimRef> VictimScanner::GetTargets(int count) {
  Clean();
  std::vector<VictimRef> result;
  if (count <= 0) return result;
  const size_t wanted = static_cast<size_t>(count);
  for (const VictimRef& v : _lockedOnVictims) {
    if (result.size() >= wanted) return result;
    if (v.IsTargetable()) result.push_back(v);
  }
  if (result.size() >= wanted) return result;
  SortByPriority();
  for (const VictimRef& v : _victimsInRange) {
    if (result.size() >= wanted) break;
    if (IsLockedHere(v)) continue;
    LockOn(v);
    result.push_back(v);
  }
  return result;
}

const std::vector<VictimRef>& VictimScanner::GetEveryTarget() {
  Clean();
  SortByPriority();
  return _victimsInRange;
}

void VictimScanner::AddVictimInRange(IVictim* victim) {
  if (!victim || IsVictimInRange(victim)) return;
  VictimRef ref(victim);
  if (!ref.Exists()) return;
  _victimsInRange.push_back(ref);
  // An entry left from an earlier stay (or a freed victim at the same address) is replaced.
  ForgetTeleport(victim);
  engine::Handle<engine::Component> self = GetHandle();
  engine::rx::Disposable subscription =
      victim->OnTeleport().Subscribe([self, ref](engine::rx::Unit) {
        if (auto* scanner = static_cast<VictimScanner*>(self.Get()))
          scanner->RemoveVictimInRange(ref.Get());
      });
  _teleportSubscription.emplace(victim, subscription);
}

void VictimScanner::RemoveVictimInRange(IVictim* victim) {
  if (!victim) return;
  std::erase_if(_victimsInRange, [victim](const VictimRef& v) { return v.Raw() == victim; });
  ForgetTeleport(victim);
}

void VictimScanner::OnDisable() {
  _victimsInRange.clear();
  _lockedOnVictims.clear();
  for (auto& [victim, subscription] : _teleportSubscription) subscription.Dispose();
  _teleportSubscription.clear();
}

// ---------------------------------------------------------------- TriggerVictimScanner

void TriggerVictimScanner::OnTriggerEnter(engine::Collider& other) {
  if (auto* victim = other.gameObject().GetComponent<IVictim>()) AddVictimInRange(victim);
}

void TriggerVictimScanner::OnTriggerExit(engine::Collider& other) {
  if (auto* victim = other.gameObject().GetComponent<IVictim>()) RemoveVictimInRange(victim);
}

}  // namespace dusk
