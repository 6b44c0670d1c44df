#include "framework/event_bus.h"

#include <unordered_map>
#include <utility>

namespace dusk {

struct EventBus::Registry {
  std::unordered_map<std::type_index, std::unique_ptr<SubjectGroup>> _subjectGroups;
};

EventBus::Registry& EventBus::Groups() {
  // Never destroyed: the streams outlive every scene and every static that may still hold
  // a subscription while the process shuts down.
  static Registry* registry = new Registry();
  return *registry;
}

void EventBus::AddGroup(std::type_index type, std::unique_ptr<SubjectGroup> group) {
  Groups()._subjectGroups.emplace(type, std::move(group));
}

size_t EventBus::SubjectCount() { return Groups()._subjectGroups.size(); }

}  // namespace dusk
