#pragma once
// The process-wide event bus: one hot stream per event type, created on first demand and
// kept until the process ends, across scene loads. Delivery is immediate and synchronous;
// a subscriber may publish further events, which are delivered at once, nested inside.
//
// The key is the static type named at the call. A record published as Event reaches only
// the subscribers of Event; every publisher in the game publishes under the concrete type.
#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeindex>

#include "engine/rx/subject.h"

namespace dusk {

// The base of every record published on the bus. It has no fields and no virtual members so
// that records stay plain aggregates: EventBus::Broadcast(LevelStart{.house = 1, .wave = 2}).
struct Event {};

template <class T>
concept EventRecord = std::is_base_of_v<Event, T>;

class EventBus {
 public:
  // The stream of T, created empty if nobody asked for it before. Subscribers own their
  // subscriptions: scene objects tie them to their lifetime (AddTo), services keep them in
  // a CompositeDisposable that they clear when they stop.
  template <EventRecord T>
  static engine::rx::Subject<T>& GetSubject() {
    engine::rx::Subject<T>* subject = Slot<T>::subject;
    return subject ? *subject : Register<T>();
  }

  // Delivers `e` to every current subscriber of T, in subscription order, before returning.
  // With no stream for T the event is dropped (nobody could be listening) and none is made.
  template <EventRecord T>
  static void Broadcast(const T& e) {
    if (engine::rx::Subject<T>* subject = Slot<T>::subject) subject->OnNext(e);
  }

  template <EventRecord T>
  static bool HasSubject() {
    return Slot<T>::subject != nullptr;
  }
  // Streams made so far, of every type.
  static size_t SubjectCount();

 private:
  struct SubjectGroup {
    virtual ~SubjectGroup() = default;
  };
  template <class T>
  struct TypedGroup final : SubjectGroup {
    engine::rx::Subject<T> subject;
  };
  // A broadcast reads one pointer instead of looking a type up; the registry owns the stream.
  template <class T>
  struct Slot {
    static inline engine::rx::Subject<T>* subject = nullptr;
  };

  template <class T>
  static engine::rx::Subject<T>& Register() {
    auto group = std::make_unique<TypedGroup<T>>();
    engine::rx::Subject<T>& subject = group->subject;
    AddGroup(typeid(T), std::move(group));
    Slot<T>::subject = &subject;
    return subject;
  }
  static void AddGroup(std::type_index type, std::unique_ptr<SubjectGroup> group);

  struct Registry;
  static Registry& Groups();
};

}  // namespace dusk
