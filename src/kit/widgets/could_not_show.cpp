/*
 * Runs the builder of one part of a screen and, when it throws or returns null, logs the failure
 * and hands back a short grey notice in its place. The caller gets a widget either way.
 */
#include "kit/widgets/could_not_show.h"

#include "core/crash_log.h"

#include <QFont>
#include <QPalette>

namespace vantel {

QWidget *buildOrNotice(const std::function<QWidget *()> &build, QWidget *parent)
{
    try {
        if (QWidget *widget = build()) {
            // A builder may leave its widget without a parent or under another one; taking it over
            // here makes the given parent its owner.
            if (parent && widget->parentWidget() != parent)
                widget->setParent(parent);
            return widget;
        }
        CrashLog::record(QStringLiteral("drawing"), QStringLiteral("a part of the window was not built"));
    } catch (...) {
        // The exception can be fetched only while its handler is running, so it is recorded inside
        // the catch.
        CrashLog::record(QStringLiteral("drawing"), std::current_exception());
    }
    return new CouldNotShow(parent);
}

CouldNotShow::CouldNotShow(QWidget *parent) : QLabel(parent)
{
    // A fixed text of our own, so it may carry the line height as rich text.
    setTextFormat(Qt::RichText);
    setText(QStringLiteral("<p align=\"center\" style=\"line-height:140%\">") + notice().toHtmlEscaped() +
            QStringLiteral("</p>"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setContentsMargins(16, 16, 16, 16);
    setLayoutDirection(Qt::LeftToRight);
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(0xFF8A94A6));
    setPalette(p);
    setAccessibleName(notice());
}

QString CouldNotShow::notice()
{
    return QStringLiteral("This part couldn't be shown. The rest of Vantel and your protection keep working.");
}

} // namespace vantel
