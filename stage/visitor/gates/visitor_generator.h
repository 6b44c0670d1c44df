#pragma once
// Sends a visitor from a template into the house at a fixed interval, for ever, outside any
// wave: nobody counts its visitors, and a killed one is cleared away a few seconds later.
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/resources/template_ref.h"
#include "engine/routine/routine.h"

namespace dusk {

class Visitor;

class VisitorGenerator final : public engine::Component {
 public:
  // How long a killed visitor lies before its object goes.
  static constexpr float kRemoveDeadAfter = 5.0f;

  void OnEnable() override;

  int GeneratedCount() const { return _generated; }

  void Serialize(engine::Archive& ar) {
    ar.Field("visitorOriginal", visitorOriginal);
    ar.Field("exitPoint", exitPoint);
    ar.Field("cooltime", cooltime);
  }

 private:
  engine::Routine Generate();
  engine::Routine RemoveLater(engine::Handle<engine::GameObject> object);
  // A new visitor from the template, placed at the generator; null when it cannot be made.
  Visitor* MakeVisitor();

  engine::TemplateRef visitorOriginal;
  engine::Handle<engine::GameObject> exitPoint;
  float cooltime = 1.5f;

  bool _started = false;
  int _generated = 0;
};

}  // namespace dusk
