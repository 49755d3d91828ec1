#pragma once
// Where the main program lies relative to the notifier, and its start after a click.

#include <QString>

namespace vantel::notifier {

// The notifier lies in <application folder>/Resources/notifier/; the main program in <application
// folder>/bin/.
QString mainProgramPath(const QString &notifierDir);

// Starts the main program on its own, without arguments; a failure is ignored (the answer only tells).
bool openMainProgram(const QString &programPath);

} // namespace vantel::notifier
