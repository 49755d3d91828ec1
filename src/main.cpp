// The interface library's entry point, run by the main program once its window and host services exist.

#include "platform/host_services.h"

#include <QWidget>

extern "C" Q_DECL_EXPORT int vantel_app_main(vantel::host::HostView *view)
{
    if (!view || !view->window || !view->content || !view->registry)
        return 1;
    view->window->show();
    return 0;
}
