#include "main_program.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace vantel::notifier {

QString mainProgramPath(const QString &notifierDir)
{
    return QDir::cleanPath(QDir(notifierDir).absoluteFilePath(QStringLiteral("../../bin/vantel_antivirus")));
}

bool openMainProgram(const QString &programPath)
{
    const QFileInfo program(programPath);
    if (!program.isAbsolute() || !program.isFile() || !program.isExecutable())
        return false;
    // Started directly, never through a shell; a second start hands itself over to a running one.
    return QProcess::startDetached(program.absoluteFilePath(), {}, program.absolutePath());
}

} // namespace vantel::notifier
