#include "standin_engine.h"

namespace standin {

void installSettingsRoutes(Engine &) {}

} // namespace standin
