#include "standin_engine.h"

namespace standin {

void installNetworkRoutes(Engine &) {}

} // namespace standin
