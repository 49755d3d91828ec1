#pragma once
// The one way a screen asks the person for a file or a folder: through the host's open panel (the main
// program's file selection service), awaited as a task. Without a host service (a tool run without the main
// program) Qt's own dialog stands in.

#include "platform/host_services.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vantel::cards {

// One existing file; nothing when the person cancelled.
QCoro::Task<std::optional<QString>> chooseFile(host::FileSelection *files, QWidget *parent,
                                               host::FileSelection::Options options);

// One folder; nothing when the person cancelled.
QCoro::Task<std::optional<QString>> chooseFolder(host::FileSelection *files, QWidget *parent,
                                                 host::FileSelection::Options options);

} // namespace vantel::cards
