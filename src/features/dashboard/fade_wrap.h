#pragma once
// The entrance fade of a block that draws its own shadow through a graphics effect (a glass panel): the fade's
// opacity effect goes on a plain holder round the block, so it never takes the place of the block's own effect.

#include "core/widgets/entrance_fade.h"

#include <QVBoxLayout>
#include <QWidget>

namespace vantel::dashboard {

inline EntranceFade *fadeIn(QWidget *block, int delayMs, QWidget *parent = nullptr)
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("fadeHolder"));
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(block);
    return new EntranceFade(holder, delayMs, parent);
}

} // namespace vantel::dashboard
