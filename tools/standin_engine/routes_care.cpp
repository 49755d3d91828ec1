#include "standin_engine.h"

namespace standin {

void installCareRoutes(Engine &) {}

} // namespace standin
