/*
 * Registers both test components so that content can create them by name.
 */
#include "test_components.h"

REGISTER_COMPONENT(contenttest::TestSpiderHead);
REGISTER_COMPONENT(contenttest::TestSpiderBrain);
