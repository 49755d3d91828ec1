/*
 * Answers from a process-wide override when one is set, and otherwise asks SystemAppearance on
 * each call, so clearing the override takes effect at once.
 */
#include "kit/widgets/motion.h"

#include "kit/theme/system_appearance.h"

namespace vantel {

namespace {
std::optional<bool> &forced()
{
    static std::optional<bool> value;
    return value;
}
} // namespace

bool reduceMotion()
{
    if (forced())
        return *forced();
    return SystemAppearance::instance().reduceMotion();
}

void forceReduceMotion(std::optional<bool> reduce)
{
    forced() = reduce;
}

} // namespace vantel
