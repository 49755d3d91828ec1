#pragma once
// A part of a screen whose build failed stands in as a short notice; the failure goes to the error log.

#include <QLabel>
#include <QWidget>

#include <functional>

namespace vantel {

// Builds a part of a screen; when the build throws, the failure is written under "drawing" and the notice
// "This part couldn't be shown. ..." stands in its place.
QWidget *buildOrNotice(const std::function<QWidget *()> &build, QWidget *parent = nullptr);

// Stands in for a part of a screen whose build failed.
class CouldNotShow : public QLabel
{
    Q_OBJECT
public:
    explicit CouldNotShow(QWidget *parent = nullptr);
    static QString notice();
};

} // namespace vantel
