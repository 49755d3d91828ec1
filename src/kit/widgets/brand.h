#pragma once
// The brand marks, the state shield and the common surfaces and buttons, in one include.

#include "kit/widgets/brand_marks.h"
#include "kit/widgets/entrance_fade.h"
#include "kit/widgets/glass_panel.h"
#include "kit/widgets/gradient_button.h"
#include "kit/widgets/state_shield.h"
