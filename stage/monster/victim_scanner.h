#pragma once
// Who a monster may attack. A scanner keeps the victims within its monster's reach and picks
// whom to attack so that monsters spread their attacks: a victim no scanner has locked on to
// comes before one that some scanner has, and among equals the one closest to the exit
// (smallest DistanceLeft) first. Once a scanner has locked on to a victim it keeps it until
// the victim leaves its reach or can no longer be attacked.
//
// Every query first cleans the lists: victims that are gone or not targetable leave the reach
// list, and locked victims that are gone, not targetable or out of reach are let go, both by
// this scanner and in the set shared by all scanners.
//
// Derived scanners decide what "within reach" means and report it with AddVictimInRange and
// RemoveVictimInRange (TriggerVictimScanner: a trigger volume on the same object).
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/rx/rx.h"
#include "stage/monster/attack_types.h"
#include "stage/monster/victim_ref.h"

namespace dusk {

class VictimScanner : public engine::Component {
 public:
  VictimScanner() = default;
  ~VictimScanner() override;

  // Someone is within reach and targetable.
  bool HaveTarget();
  // The sticky single target: the first victim this scanner has locked on to, locking on to
  // the best one in reach when it holds none. Null when nobody is in reach.
  IVictim* GetTarget();
  // Up to `count` victims: those already locked first, in locking order, then the best of
  // the rest in reach, each of which is locked on to. A new list.
  std::vector<VictimRef> GetTargets(int count);
  // Everyone in reach, best first. The scanner's own list: copy it to keep it past this step.
  const std::vector<VictimRef>& GetEveryTarget();
  // No cleaning: whether the victim is on the reach list as it stands.
  bool IsVictimInRange(const IVictim* victim) const;

  // Read-only views for tests and tools (no cleaning).
  const std::vector<VictimRef>& VictimsInRange() const { return _victimsInRange; }
  const std::vector<VictimRef>& LockedOnVictims() const { return _lockedOnVictims; }

  // The set every scanner of the game shares.
  static bool IsLockedByAnyScanner(const IVictim* victim);
  // Entries of the shared set whose victims still exist (its dead entries are pruned too).
  static size_t GlobalLockedCount();

  // Priority: true when `a` comes before `b`. Locked (by any scanner) after unlocked, then
  // the smaller DistanceLeft first. A strict order: equal victims are "not before" each
  // other, so a stable sort keeps their order of arrival.
  static bool ComesBefore(const VictimRef& a, const VictimRef& b);

  void OnDisable() override;

 protected:
  // Appends the victim if it is not in reach yet and follows its teleports, which take it
  // out of reach again.
  void AddVictimInRange(IVictim* victim);
  void RemoveVictimInRange(IVictim* victim);

 private:
  void Clean();
  void SortByPriority();
  void LockOn(const VictimRef& victim);
  bool IsLockedHere(const VictimRef& victim) const;
  // Ends and forgets the teleport subscription of `victim`, if it has one.
  void ForgetTeleport(const IVictim* victim);

  static void AddGlobalLock(const VictimRef& victim);
  static void RemoveGlobalLock(const VictimRef& victim);

  std::vector<VictimRef> _victimsInRange;
  std::vector<VictimRef> _lockedOnVictims;
  std::unordered_map<const IVictim*, engine::rx::Disposable> _teleportSubscription;

  struct GlobalLocks;
  static GlobalLocks& _globalLockedOnVictims();
};

// Reach is the trigger volume (any collider set as trigger) on the scanner's own object.
class TriggerVictimScanner final : public VictimScanner, public engine::ITriggerListener {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace dusk
