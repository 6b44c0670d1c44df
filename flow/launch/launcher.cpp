/*
 * Runs the launch as a routine that may pause twice, for the consent and for the service layer.
 * Launch checks the collaborators and starts Run, which fills the shared GameContext from the
 * key-value store before either wait. Complete adds the remote value last, so listeners of
 * OnComplete find the context filled in.
 */
#include "flow/launch/launcher.h"

#include "data/stored_keys.h"
#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/routine/async_result.h"
#include "engine/routine/routine_runner.h"
#include "services/remote_config/remote_config_keys.h"

namespace dusk {

void Launcher::Setup(const Collaborators& collaborators) { _c = collaborators; }

void Launcher::Launch() {
  if (_launched) {
    engine::Log::Warning("[Launcher] Launch was asked for twice; a run launches once");
    return;
  }
  // Push and calendar are not checked, since the code that uses them copes without them. A launch
  // refused here leaves _launched false, so a call after Setup can still run.
  if (!_c.context || !_c.store || !_c.privacyPolicy || !_c.services) {
    engine::Log::Error("[Launcher] Launch before Setup: the launch cannot run");
    return;
  }
  _launched = true;
  engine::StartRoutine(*this, Run());
}

engine::Routine Launcher::Run() {
  gameObject().GetEngine().SetTargetFrameRate(TARGET_FRAME_RATE);
  // Read before the flag is overwritten with 0 below; in the other order no session would count as
  // the first.
  _c.context->isFirstSession =
      _c.store->GetInt(kv::IS_FIRST_LAUNCH.name, kv::IS_FIRST_LAUNCH.defaultValue) == 1;
  CountDay();
  _c.store->SetInt(kv::IS_FIRST_LAUNCH.name, 0);
  engine::Log::Info(engine::Format("[Launcher] {0}; play day {1}",
                                   _c.context->isFirstSession ? "First session" : "Later session",
                                   _c.context->day));

  if (_c.privacyPolicy->WasNotAccepted()) co_await _c.privacyPolicy->Show();

  if (!_c.services->IsInitialized()) {
    engine::Log::Info("[Launcher] Waiting for the service layer");
    engine::AsyncResult<void> initialised;
    _subscriptions.Add(_c.services->OnOrcaSdkInitialized().First().Subscribe(
        [initialised](const engine::rx::Unit&) mutable { initialised.Complete(); }));
    // It may have initialised between the question and the subscription.
    if (_c.services->IsInitialized() && !initialised.IsDone()) initialised.Complete();
    co_await initialised;
  }
  Complete();
}

void Launcher::CountDay() {
  const LocalDate today = _c.calendar ? _c.calendar() : TodayInLocalCalendar();
  const std::string_view key = kv::FIRST_OPEN_DATE.name;
  if (_c.store->HasKey(key)) {
    const int stored = _c.store->GetInt(key, 0);
    if (std::optional<LocalDate> first = FromDateNumber(stored)) {
      // A stored 20240315 with today at 20240318 gives day 3. The stored date is left as it is, so
      // later launches keep counting from it.
      const int days = DaysBetween(*first, today);
      if (days < 0)
        engine::Log::Warning(engine::Format(
            "[Launcher] The first launch date {0} lies after today {1} (the clock was set "
            "back); counting day 0",
            stored, ToDateNumber(today)));
      _c.context->day = days < 0 ? 0 : days;
      return;
    }
    engine::Log::Error(engine::Format(
        "[Launcher] The stored first launch date {0} is not a date; counting from today", stored));
  }
  // Reached when no date is stored or the stored one is invalid; today becomes day 0.
  _c.store->SetInt(key, ToDateNumber(today));
  _c.context->day = 0;
}

void Launcher::Complete() {
  if (_c.push) _c.push->Initialize(*_c.services);
  _c.context->interstitialFirstShowHouse =
      _c.services->GetIntValue(remote_config_keys::INTERSTITIAL_FIRST_SHOW_HOUSE);
  _completed = true;
  engine::Log::Info(engine::Format("[Launcher] Launch complete; interstitials from house {0}",
                                   _c.context->interstitialFirstShowHouse));
  // Emitted last, because a listener may move the flow on within this call.
  _onComplete.OnNext();
}

}  // namespace dusk
