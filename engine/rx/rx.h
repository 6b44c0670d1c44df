#pragma once
// Observable streams, hot subjects, reactive values and subscription lists.
#include "engine/rx/disposable.h"
#include "engine/rx/observable.h"
#include "engine/rx/observer.h"
#include "engine/rx/reactive_property.h"
#include "engine/rx/scheduler.h"
#include "engine/rx/subject.h"
