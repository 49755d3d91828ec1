// Clean-up: junk categories, scanned and cleaned in routes_junk.cpp (the file finder and the programs live in
// routes_cleanup.cpp, the performance tools in routes_performance.cpp). Everything is bookkeeping in memory: no
// file is looked at, moved or removed, and no program is run.

#include "standin_engine.h"
#include "standin_junk.h"

namespace standin {

void installCareRoutes(Engine &engine)
{
    installJunkRoutes(engine);
}

} // namespace standin
