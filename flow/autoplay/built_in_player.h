#pragma once
// The built-in player: it plays the game through the same pointer events a person's finger
// makes, queued on the input layer and routed by the interface to whatever is on screen at
// that point. It looks at the screens only to find where to tap, as a person looks before
// tapping; a button that is hidden, covered or not interactable is not pressed, and it waits.
//
// What it does: on the house-clear screen it takes the payout (the single button, or the
// decline button once it shows, since it watches no advertisements) and then chooses next
// once the chest has opened; on the failure panel it presses restart. During a house's
// deployment it plays cards by dragging them, as the deployment strategy chooses
// (deployment_strategy.h), once it is given a view of the hand and the slots; where the house
// lets it, it takes a monster off to make room by tapping the monster and then the toolbox's
// remove button.
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/rx/rx.h"
#include "engine/ui/button.h"
#include "flow/autoplay/deployment_strategy.h"

namespace dusk {

class FailUI;
class HouseClearUI;

class BuiltInPlayer final : public engine::Component {
 public:
  // The finger it taps with (touch pointers count from 0).
  static constexpr int FINGER = 0;

  struct Screens {
    HouseClearUI* houseClear = nullptr;
    FailUI* fail = nullptr;
  };

  // Frames it lets the hand settle after a card is dropped, before it looks for the next.
  static constexpr int FRAMES_AFTER_DROP = 10;
  // Frames it waits for the toolbox after tapping a monster, before it gives up removing.
  static constexpr int FRAMES_FOR_TOOLBOX = 45;
  // A person makes room once in a deployment, not over and over.
  static constexpr int REMOVALS_PER_DEPLOYMENT = 1;

  // What the player sees of a house's deployment. Until the house plays real cards nobody
  // gives one, and no card is played.
  struct DeploymentView {
    std::function<bool()> isDeploying;
    std::function<std::vector<HandCardView>()> hand;
    std::function<std::vector<SlotView>()> slots;
    // The routes the visitors run; none known, every slot counts the same.
    std::function<std::vector<RouteView>()> routes;
    DeploymentStrategy::Projector project;
    // Where to let a card go for the house to drop it on the slot standing at this world
    // point, as a person aims where the monster is seen to snap onto that slot; nothing when
    // every point of the slot is hidden behind another. Left empty, `project` is used.
    DeploymentStrategy::Projector slotTarget;
    // Whether placed monsters can be picked and removed now.
    std::function<bool()> canRemove;
    // Whether a tap at this screen point lands on the house (where monsters are picked) rather
    // than on a card or a button.
    std::function<bool(const engine::Vec2&)> tapsHouse;
    // The toolbox's remove button, while the toolbox is open over the monster showing at
    // this world point; null otherwise.
    std::function<engine::ui::Button*(const engine::Vec3&)> removeButton;
    // The buttons of the house's own pop-ups that close them (the new-monster panel's),
    // null while none is open; the player presses them before it plays a card.
    std::function<engine::ui::Button*()> popUpButton;
  };

  // Null screens are simply never played.
  void Setup(const Screens& screens);
  // Replaces the view (an empty one: no cards are played), as each house comes and goes.
  void SetDeploymentView(DeploymentView view) { _deployment = std::move(view); }

  // Cards dragged so far.
  int CardsPlayed() const { return _cardsPlayed; }
  // Monsters removed so far.
  int MonstersRemoved() const { return _monstersRemoved; }

  // Taps made so far, and what the last one pressed (the button's object name).
  int Taps() const { return _taps; }
  const std::string& LastPressed() const { return _lastPressed; }

  void Awake() override;
  void OnDestroy() override { _subscriptions.Clear(); }
  void Update() override;

 private:
  // Queues the press of a button at its on-screen centre; false when it cannot be pressed
  // now (hidden, covered by something else, not interactable).
  bool Tap(engine::ui::Button* button);
  void PlayHouseClear(HouseClearUI& screen);
  bool PlayCard();
  // Taps the monster the strategy wants off; true when the tap went out.
  bool StartRemoval(const Removal& removal, const SlotView& slot);
  // While the toolbox is awaited: presses remove once it shows.
  void FinishRemoval();
  void ForgetDeployment();

  engine::Handle<HouseClearUI> _houseClear;
  engine::Handle<FailUI> _fail;
  // The rest of the gesture under way, one event a frame.
  std::deque<engine::input::PointerEvent> _gesture;
  DeploymentView _deployment;
  // Kinds whose drop the house refused this deployment on two slots (no monster could be
  // made of them), and slots that refused a drop: a person would stop trying them too, and
  // the house's log stays readable.
  std::set<int> _refusedKinds;
  std::map<int, int> _refusalsOfKind;
  std::vector<engine::Vec3> _refusedSlots;
  // The kind of the card last dropped, where it went, and the house's deployments counted
  // since.
  int _droppedKind = 0;
  engine::Vec3 _droppedAt{0, 0, 0};
  int _deploysSinceDrop = 0;
  // A removal under way: the monster tapped, the toolbox awaited.
  int _toolboxWait = 0;
  engine::Vec3 _removingBody{0, 0, 0};
  // The kind the last removal made room for, played first while it fits.
  int _roomFor = 0;
  int _removalsThisDeployment = 0;
  int _monstersRemoved = 0;
  engine::rx::CompositeDisposable _subscriptions;
  int _settleFrames = 0;
  int _cardsPlayed = 0;
  // Per opening of the house-clear screen: whether the payout was taken.
  bool _clearScreenSeen = false;
  bool _payoutTaken = false;
  int _taps = 0;
  std::string _lastPressed;
};

}  // namespace dusk
