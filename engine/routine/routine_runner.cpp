/*
 * Runs started routines as tasks in one list. A launch runs the routine at once up to its first
 * wait; the awaitables write that wait into the task, and the Update and physics steps read it to
 * decide when to resume. Routines waiting for an async result are queued when it completes and go
 * on at the end of the Update pass. While the runner lives, a task ends through Finish, which
 * destroys its frames and then calls its end callback. Finished tasks stay in the list until a
 * pass compacts it, so loops can walk it by index while routines start and stop others.
 */
#include "engine/routine/routine_runner.h"

#include <algorithm>
#include <exception>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace engine {

using detail::RoutineTask;
using detail::RoutineWait;

namespace {
constexpr const char* kStopped = "The routine was stopped before it finished";
constexpr const char* kOwnerGone = "The routine's object was destroyed";
}  // namespace

// ---------------------------------------------------------------- detail hooks

namespace detail {

// Only queues the task; DrainReady resumes it, so the code that completes a result never runs the
// waiting routine inside its own call. The serial rejects a callback from an earlier wait: one
// registered under serial 4 is ignored once the task has begun wait 5.
void WakeRoutine(const std::shared_ptr<RoutineTask>& task, uint32_t serial) {
  if (!task || task->finished || task->resultReady) return;
  if (task->wait != RoutineWait::kResult || task->waitSerial != serial) return;
  task->resultReady = true;
  task->runner->_ready.push_back(task);
}

// The first failure is kept. An empty string means "no failure" to Resume, so an empty message is
// replaced by a text; otherwise the routine would go on and read a value that is not there.
void FailRoutine(RoutineTask& task, std::string message) {
  if (!task.failure.empty()) return;
  task.failure = message.empty() ? std::string("an awaited result failed") : std::move(message);
}

void WarnCompletedTwice(const std::string& attempt) {
  Log::Warning(Format("[AsyncResult] The result is already done; {0} is ignored.", attempt));
}

void WarnValueUnavailable(bool done) {
  Log::Error(done ? "[AsyncResult] Value() of a failed result; giving a default value."
                  : "[AsyncResult] Value() of a pending result; giving a default value.");
}

}  // namespace detail

// Rethrows the exception in flight to get at its text and stores it as the task's failure. The
// frame then reaches its final suspend, where a set failure keeps the awaiting routines from going
// on, and Resume reports it.
void Routine::promise_type::unhandled_exception() {
  std::string what = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  if (task) detail::FailRoutine(*task, "exception: " + what);
}

// ---------------------------------------------------------------- handle

bool RoutineHandle::IsRunning() const {
  std::shared_ptr<RoutineTask> t = _task.lock();
  // False as soon as a stop is requested or the owner is gone, even if the frame has not been
  // destroyed yet.
  return t && !t->finished && !t->stopRequested && !t->runner->OwnerGone(*t);
}

void RoutineHandle::Stop() {
  if (std::shared_ptr<RoutineTask> t = _task.lock()) t->runner->Stop(*t);
}

// ---------------------------------------------------------------- runner

RoutineRunner::RoutineRunner(Engine& engine) : _engine(engine) {
  _updateSystem = engine.AddSystem(Phase::Update, [this] { UpdateStep(); });
  _fixedSystem = engine.AddSystem(Phase::FixedStep, [this] { FixedStep(); });
}

RoutineRunner::~RoutineRunner() {
  _engine.RemoveSystem(_updateSystem);
  _engine.RemoveSystem(_fixedSystem);
  // The engine is going: frames are destroyed without end callbacks, which could only reach
  // objects that are already gone.
  for (auto& task : _tasks) {
    RoutineTask& t = *task;
    if (t.finished) continue;
    // Set before the frame is destroyed: destructors of its locals may call Stop, which does
    // nothing on a finished task.
    t.finished = true;
    t.onEnd = nullptr;
    // Owners that outlive the runner hold callbacks that capture it, so they must be taken off
    // here.
    if (t.objectHandle.IsAlive()) {
      t.object->RemoveCallback(t.destroyCallback);
      t.object->RemoveCallback(t.deactivateCallback);
    }
    if (Component* c = t.component.Get()) c->RemoveCallback(t.componentDestroyCallback);
    if (t.root) std::exchange(t.root, {}).destroy();
  }
}

std::shared_ptr<RoutineTask> RoutineRunner::NewTask(RoutineEndCallback onEnd) {
  auto task = std::make_shared<RoutineTask>();
  task->runner = this;
  task->time = &_engine.Time();
  task->onEnd = std::move(onEnd);
  return task;
}

RoutineHandle RoutineRunner::Launch(std::shared_ptr<RoutineTask> task, Routine routine) {
  // An empty routine still goes through Finish, so that owner callbacks registered before the
  // launch are removed and the end callback runs.
  if (!routine) {
    // Nothing to run: it has finished already.
    Finish(*task, RoutineEnd::Finished, "");
    return {};
  }
  Routine::Handle h = routine.Release();
  // The awaitables reach the task through the promise, so this must be set before the first
  // resume. Nested routines get the same pointer when they are awaited.
  h.promise().task = task.get();
  task->root = h;
  task->current = h;
  // Listed before its first run, so a StopAll called from inside that run finds it.
  _tasks.push_back(task);
  Resume(task);
  return RoutineHandle(task);
}

RoutineHandle RoutineRunner::Start(Routine routine, RoutineEndCallback onEnd) {
  return Launch(NewTask(std::move(onEnd)), std::move(routine));
}

RoutineHandle RoutineRunner::Start(GameObject& owner, Routine routine, RoutineEndCallback onEnd) {
  if (!owner.ActiveInHierarchy() || owner.IsDestroying()) {
    std::string reason =
        Format("[Routine] Cannot start a routine on '{0}': the object is {1}.", owner.Name(),
               owner.IsDestroying() ? "being destroyed" : "inactive");
    Log::Warning(reason);
    // The end callback runs before Start returns, so a caller must be ready for it by then.
    if (onEnd) onEnd(RoutineEnd::Failed, reason);
    return {};
  }
  std::shared_ptr<RoutineTask> task = NewTask(std::move(onEnd));
  Bind(*task, owner);
  return Launch(std::move(task), std::move(routine));
}

RoutineHandle RoutineRunner::Start(Component& owner, Routine routine, RoutineEndCallback onEnd) {
  GameObject& obj = owner.gameObject();
  if (!obj.ActiveInHierarchy() || owner.IsDestroying()) {
    std::string reason =
        Format("[Routine] Cannot start a routine on '{0}': the {1}.", obj.Name(),
               owner.IsDestroying() ? "component is being destroyed" : "object is inactive");
    Log::Warning(reason);
    if (onEnd) onEnd(RoutineEnd::Failed, reason);
    return {};
  }
  std::shared_ptr<RoutineTask> task = NewTask(std::move(onEnd));
  task->component = owner.GetHandle();
  task->ownedByComponent = true;
  // The routine is tied to the object as well: deactivating or destroying the object ends it, just
  // as destroying the component does.
  Bind(*task, obj);
  // A component destroyed alone ends its routines at once, before its memory goes.
  std::weak_ptr<RoutineTask> weak = task;
  task->componentDestroyCallback = owner.OnDestroyed([this, weak] {
    if (std::shared_ptr<RoutineTask> t = weak.lock()) Stop(*t);
  });
  return Launch(std::move(task), std::move(routine));
}

void RoutineRunner::Bind(RoutineTask& task, GameObject& owner) {
  task.object = &owner;
  task.objectHandle = owner.GetHandle();
  // Weak, so that a callback stored in the owner does not keep the task alive.
  std::weak_ptr<RoutineTask> weak = task.weak_from_this();
  auto stop = [this, weak] {
    if (std::shared_ptr<RoutineTask> t = weak.lock()) Stop(*t);
  };
  task.destroyCallback = owner.OnDestroyed(stop);
  task.deactivateCallback = owner.OnDeactivated(stop);
}

bool RoutineRunner::OwnerGone(const RoutineTask& t) const {
  // The raw pointer only tells whether there is an owner; the handle decides whether it still
  // exists. Inactivity is not checked here, as the deactivation callback deals with it. A task
  // without an owner is never gone.
  if (t.object) {
    GameObject* obj = t.objectHandle.Get();
    if (!obj || obj->IsDestroying()) return true;
  }
  if (t.ownedByComponent) {
    // A component destroyed alone runs no object callback: its routines end at their next
    // wait once it is marked, before its memory goes at the end of the step.
    Component* c = t.component.Get();
    if (!c || c->IsDestroying()) return true;
  }
  return false;
}

void RoutineRunner::Resume(const std::shared_ptr<RoutineTask>& task) {
  RoutineTask& t = *task;
  // A coroutine may only be resumed while it is suspended, so a call from inside its own run must
  // be turned away.
  if (t.finished || t.running) return;
  // With a failure already recorded the frame is not resumed at all: it would continue after its
  // co_await and read a result that has no value.
  if (t.failure.empty() && OwnerGone(t)) {
    Finish(t, RoutineEnd::Stopped, kOwnerGone);
    return;
  }
  if (t.failure.empty()) {
    // Cleared so that a wait still at kNone after the run shows that no known awaitable suspended
    // the routine.
    t.wait = RoutineWait::kNone;
    t.predicate = nullptr;
    t.resultReady = false;
    t.running = true;
    // Resumes the innermost frame. Control may pass through several nested routines and comes back
    // when one of them waits or the task can go no further.
    t.current.resume();
    t.running = false;
  }

  // The order of these checks matters. After an uncaught exception the root is also done, so
  // failure is tested first. A routine that stops itself and then returns without waiting counts
  // as stopped, not finished. Awaiting a result that is already done can suspend without recording
  // a wait, so failure and stop must both come before the kNone test.
  if (!t.failure.empty()) {
    Log::Error(Format("[Routine] Stopped by an error: {0}", t.failure));
    Finish(t, RoutineEnd::Failed, t.failure);
  } else if (t.stopRequested) {
    Finish(t, RoutineEnd::Stopped, kStopped);
  } else if (t.root.done()) {
    Finish(t, RoutineEnd::Finished, "");
  } else if (OwnerGone(t)) {
    // It destroyed its own object (or component) and went on to wait.
    Finish(t, RoutineEnd::Stopped, kOwnerGone);
  } else if (t.wait == RoutineWait::kNone) {
    // Suspended on something that is not one of the waits: nothing would ever resume it.
    Log::Error("[Routine] Stopped: it awaited something the routine runner cannot resume.");
    Finish(t, RoutineEnd::Failed, "unsupported awaitable");
  }
}

void RoutineRunner::Stop(RoutineTask& t) {
  if (t.finished) return;
  // A frame cannot be destroyed while it executes, so only a flag is set and Resume finishes the
  // task once control is back.
  if (t.running) {
    // Its own code (or something it called) stopped it: the frame goes at its next wait.
    t.stopRequested = true;
    return;
  }
  Finish(t, RoutineEnd::Stopped, kStopped);
}

void RoutineRunner::Finish(RoutineTask& t, RoutineEnd how, std::string reason) {
  if (t.finished) return;
  // Set first, so that anything below that stops this task again returns at once.
  t.finished = true;
  // The predicate is left in place on purpose of order: a condition may stop its own routine, and
  // clearing it here would destroy the function during its call.
  t.wait = RoutineWait::kNone;
  if (t.objectHandle.IsAlive()) {
    t.object->RemoveCallback(t.destroyCallback);
    t.object->RemoveCallback(t.deactivateCallback);
  }
  if (Component* c = t.component.Get()) c->RemoveCallback(t.componentDestroyCallback);
  // May point into a nested frame that goes away with the root.
  t.current = {};
  // Destroying the root destroys the routines it awaits, which its frame owns.
  if (t.root) std::exchange(t.root, {}).destroy();
  if (t.onEnd) {
    // Called last, when the frames and owner callbacks are gone, so it may start new routines or
    // stop this one again without touching a half-ended task.
    RoutineEndCallback cb = std::move(t.onEnd);
    t.onEnd = nullptr;
    cb(how, reason);
  }
}

bool RoutineRunner::DueInFrame(RoutineTask& t) const {
  const TimeState& time = _engine.Time();
  // Waits begun in this frame are never over before the next one.
  const bool laterFrame = time.frameCount > t.startFrame;
  switch (t.wait) {
    case RoutineWait::kFrames:
      // A one-frame wait begun in frame 100 has target 101 and is due in frame 101.
      return time.frameCount >= t.target;
    case RoutineWait::kSeconds:
      return laterFrame && time.time >= t.targetTime;
    case RoutineWait::kRealSeconds:
      return laterFrame && time.unscaledTime >= t.targetTime;
    case RoutineWait::kUntil:
      return laterFrame && (!t.predicate || t.predicate());
    case RoutineWait::kWhile:
      return laterFrame && (!t.predicate || !t.predicate());
    // Physics-step waits are resumed by FixedStep and result waits through the ready queue, so
    // neither is ever due here.
    default:
      return false;
  }
}

void RoutineRunner::UpdateStep() {
  // A pass started from inside another would compact the list and shift the indices the outer loop
  // is using.
  if (_stepping) return;
  _stepping = true;
  // Routines started during the pass wait for the next one.
  const size_t n = _tasks.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<RoutineTask> task = _tasks[i];  // a copy: resuming may grow _tasks
    RoutineTask& t = *task;
    if (t.finished || t.running) continue;
    if (OwnerGone(t)) {
      Finish(t, RoutineEnd::Stopped, kOwnerGone);
      continue;
    }
    // A condition may stop its own routine, so look again before resuming.
    if (DueInFrame(t) && !t.finished) Resume(task);
  }
  // Comes after the loop, so results completed by routines in this pass are acted on in the same
  // frame.
  DrainReady();
  Compact();
  _stepping = false;
}

void RoutineRunner::FixedStep() {
  if (_stepping) return;
  _stepping = true;
  // With fixedStepCount at 7, this is 8 inside the step. A one-step wait begun before the step has
  // target 8 and resumes now; one begun during it has target 9 and resumes in the next.
  const int64_t step = detail::CurrentFixedStep(_engine.Time());
  const size_t n = _tasks.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<RoutineTask> task = _tasks[i];
    RoutineTask& t = *task;
    if (t.finished || t.running || t.wait != RoutineWait::kFixedSteps) continue;
    if (step >= t.target) Resume(task);
  }
  // The ready queue is not drained here: a result completed during a physics step resumes its
  // routine in the next Update pass.
  Compact();
  _stepping = false;
}

void RoutineRunner::DrainReady() {
  // A resumed routine may complete further results; their routines go on in this pass too.
  while (!_ready.empty()) {
    std::vector<std::shared_ptr<RoutineTask>> batch;
    // Swapped out because resuming a routine may add to the queue while the batch is being walked.
    batch.swap(_ready);
    for (auto& task : batch)
      if (!task->finished && task->resultReady) Resume(task);
  }
}

void RoutineRunner::Compact() {
  std::erase_if(_tasks, [](const std::shared_ptr<RoutineTask>& t) { return t->finished; });
}

void RoutineRunner::StopAll(GameObject& owner) {
  // The size is fixed up front: stopping runs end callbacks, which may start routines and grow the
  // list. Those new ones are not stopped.
  const size_t n = _tasks.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<RoutineTask> task = _tasks[i];
    // The address alone is not enough, since a new object may occupy the memory of a destroyed
    // owner. Routines started on the object's components match too, because Bind records the
    // object for them.
    if (!task->finished && task->object == &owner && task->objectHandle.IsAlive()) Stop(*task);
  }
}

void RoutineRunner::StopAll(Component& owner) {
  const size_t n = _tasks.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<RoutineTask> task = _tasks[i];
    // Matches only routines started on this component; those of the object or of its other
    // components go on.
    if (!task->finished && task->ownedByComponent && task->component.IsAlive() &&
        task->component.RawUnchecked() == &owner)
      Stop(*task);
  }
}

void RoutineRunner::StopEverything() {
  const size_t n = _tasks.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<RoutineTask> task = _tasks[i];
    Stop(*task);
  }
}

size_t RoutineRunner::RunningCount() const {
  return static_cast<size_t>(std::count_if(_tasks.begin(), _tasks.end(), [this](const auto& t) {
    return !t->finished && !t->stopRequested && !OwnerGone(*t);
  }));
}

// ---------------------------------------------------------------- shorthands

RoutineHandle StartRoutine(GameObject& owner, Routine routine) {
  return owner.GetEngine().Service<RoutineRunner>().Start(owner, std::move(routine));
}

RoutineHandle StartRoutine(Component& owner, Routine routine) {
  return owner.gameObject().GetEngine().Service<RoutineRunner>().Start(owner, std::move(routine));
}

RoutineHandle StartRoutine(Routine routine) {
  // Without an owner, no object's end stops this routine.
  return Engine::Get().Service<RoutineRunner>().Start(std::move(routine));
}

void StopAllRoutines(GameObject& owner) {
  owner.GetEngine().Service<RoutineRunner>().StopAll(owner);
}

void StopAllRoutines(Component& owner) {
  owner.gameObject().GetEngine().Service<RoutineRunner>().StopAll(owner);
}

namespace {
RoutineEndCallback CompleteOnEnd(AsyncResult<void> result) {
  // The captured copy shares its outcome with the one RunAsync returns. A stop counts as a
  // failure, with the reason as its message.
  return [result](RoutineEnd how, const std::string& reason) mutable {
    // Whoever holds a copy may have settled the result already; that outcome stands.
    if (result.IsDone()) return;
    if (how == RoutineEnd::Finished)
      result.Complete();
    else
      result.Fail(reason);
  };
}
}  // namespace

AsyncResult<void> RunAsync(Routine routine) {
  AsyncResult<void> result;
  // The routine may end inside Start, so the callback gets its copy first and the caller may
  // receive a result that is already done.
  Engine::Get().Service<RoutineRunner>().Start(std::move(routine), CompleteOnEnd(result));
  return result;
}

AsyncResult<void> RunAsync(GameObject& owner, Routine routine) {
  AsyncResult<void> result;
  // If the owner is inactive or being destroyed, the returned result has already failed with the
  // reason.
  owner.GetEngine().Service<RoutineRunner>().Start(owner, std::move(routine),
                                                   CompleteOnEnd(result));
  return result;
}

AsyncResult<void> RunAsync(Component& owner, Routine routine) {
  AsyncResult<void> result;
  owner.gameObject().GetEngine().Service<RoutineRunner>().Start(owner, std::move(routine),
                                                                CompleteOnEnd(result));
  return result;
}

}  // namespace engine
