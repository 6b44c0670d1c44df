#pragma once
// The one-time start-up work of a run, in order: the target frame rate, whether this is the
// first session, the play day, the privacy consent (asked once, waited on), the service layer
// (waited on until it has initialised), then the push-message registration and the first
// interstitial house from remote configuration. OnComplete emits once, after all of it.
#include <cstdint>

#include "engine/core/object.h"
#include "engine/routine/routine.h"
#include "engine/rx/rx.h"
#include "engine/store/key_value_store.h"
#include "flow/flow_interfaces.h"
#include "flow/game_context.h"
#include "flow/launch/local_calendar.h"
#include "flow/launch/privacy_policy_pop_up.h"
#include "services/push_notification.h"
#include "services/service_layer.h"

namespace dusk {

class Launcher final : public engine::Component, public ILauncher {
 public:
  static constexpr int TARGET_FRAME_RATE = 60;

  struct Collaborators {
    GameContext* context = nullptr;
    engine::KeyValueStore* store = nullptr;
    PrivacyPolicyPopUp* privacyPolicy = nullptr;
    IServiceLayer* services = nullptr;
    IPushNotification* push = nullptr;  // may be null: no registration
    LocalCalendar calendar = TodayInLocalCalendar;
  };

  // Before Launch, by the composition root; everything given must outlive this component.
  void Setup(const Collaborators& collaborators);

  // Once per run; a second call is refused.
  void Launch() override;
  engine::rx::Observable<engine::rx::Unit> OnComplete() const override {
    return _onComplete.AsObservable();
  }
  bool IsCompleted() const { return _completed; }

 private:
  engine::Routine Run();
  void CountDay();
  void Complete();

  Collaborators _c;
  engine::rx::Subject<engine::rx::Unit> _onComplete;
  engine::rx::CompositeDisposable _subscriptions;
  bool _launched = false;
  bool _completed = false;
};

}  // namespace dusk
