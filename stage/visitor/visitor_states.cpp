/*
 * Switches the visitor's parts as it enters each state. Idle, Dead and Exit act only on entry,
 * while Panic and Teleporting end themselves from the fixed update by calling Finish.
 */
#include "stage/visitor/visitor_states.h"

#include "engine/core/engine.h"
#include "stage/visitor/visitor.h"
#include "stage/visitor/visitor_body_controller.h"
#include "stage/visitor/visitor_renderer.h"

namespace dusk::visitor_states {

void Idle::OnEnter() {
  _target.SetAnimatorEnabled(true);
  _target.SetExclamationMarkVisible(false);
  _target.SetMainColliderEnabled(false);
  if (VisitorBodyController* body = _target.Body()) body->SetBodyState(BodyStateType::Active);
}

void Panic::OnEnter() {
  // "panic" stays set while the visitor runs: the run is a panicked one.
  _target.SetAnimatorBool(Visitor::kParamPanic, true);
  _target.SetExclamationMarkVisible(true);
  _timer = _target.PanicPauseTime();
}

// With a pause of 0.05 and a step of 0.02 the timer goes 0.03, 0.01, -0.01 and finishes on the
// third step; a zero pause finishes on the first.
void Panic::OnFixedUpdate() {
  _timer -= _target.gameObject().GetEngine().Time().fixedDeltaTime;
  if (_timer <= 0) Finish();
}

void Teleporting::OnFixedUpdate() { Finish(); }

void Dead::OnEnter() {
  _target.SetExclamationMarkVisible(false);
  _target.SetMainColliderEnabled(false);
  _target.SetAnimatorEnabled(false);
  // Comes last, so whoever is notified finds the collider and animator already off.
  _target.NotifyDead();
}

void Exit::OnEnter() {
  _target.SetAnimatorBool(Visitor::kParamPanic, false);
  _target.SetAnimatorBool(Visitor::kParamRunning, false);
  _target.SetMainColliderEnabled(false);
  if (VisitorRenderer* visual = _target.Renderer()) visual->gameObject().SetActive(false);
}

}  // namespace dusk::visitor_states
