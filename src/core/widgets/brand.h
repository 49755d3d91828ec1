#pragma once
// The brand marks, the state shield and the common surfaces and buttons, in one include.

#include "core/widgets/brand_marks.h"
#include "core/widgets/entrance_fade.h"
#include "core/widgets/glass_panel.h"
#include "core/widgets/gradient_button.h"
#include "core/widgets/state_shield.h"
