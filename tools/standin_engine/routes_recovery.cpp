#include "standin_engine.h"

namespace standin {

void installRecoveryRoutes(Engine &) {}

} // namespace standin
