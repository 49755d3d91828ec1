/*
 * Turns the argument list into one Options value by testing for the modes in a fixed order:
 * permission, then report, then post, with bare left over when none fits. The first match returns
 * at once, so options of later modes have no effect.
 */
#include "options.h"

namespace vantel::notifier {

std::optional<QString> valueAfter(const QString &option, const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(option);
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(at + 1);
}

Options parseOptions(const QStringList &arguments)
{
    Options o;
    o.out = valueAfter(QStringLiteral("--out"), arguments);
    if (arguments.contains(QStringLiteral("--ask-notifications"))) {
        o.mode = Mode::Permission;
        return o;
    }
    o.scanning = arguments.contains(QStringLiteral("--scan"));
    o.asking = arguments.contains(QStringLiteral("--ask-location"));
    if (arguments.contains(QStringLiteral("--wifi")) || o.asking || o.scanning) {
        o.mode = Mode::Report;
        return o;
    }
    // A post needs both values. Since any next argument counts, "--title --message hi" gives the
    // title "--message" and the message "hi".
    const auto title = valueAfter(QStringLiteral("--title"), arguments);
    const auto message = valueAfter(QStringLiteral("--message"), arguments);
    if (title && message) {
        o.mode = Mode::Post;
        o.title = *title;
        o.message = *message;
        o.kind = valueAfter(QStringLiteral("--kind"), arguments).value_or(QStringLiteral("info"));
    }
    return o;
}

} // namespace vantel::notifier
