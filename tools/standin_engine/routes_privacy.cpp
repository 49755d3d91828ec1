#include "standin_engine.h"

namespace standin {

void installPrivacyRoutes(Engine &) {}

} // namespace standin
