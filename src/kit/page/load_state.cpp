/*
 * Stacks a spinner, an error text and a retry button in the middle of the page, and leaves it to
 * the owner to show, hide and fill them through the accessors.
 */
#include "kit/page/load_state.h"

#include <QVBoxLayout>

namespace vantel {

LoadState::LoadState(const QString &name, int bottomRoom, std::function<void()> retry, QWidget *parent)
    : QWidget(parent)
{
    auto *centre = new QVBoxLayout(this);
    // The extra room at the bottom moves the centred parts up by half of it.
    centre->setContentsMargins(24, 24, 24, 24 + bottomRoom);
    centre->setSpacing(14);
    centre->addStretch(1);
    m_spinner = new cards::Spinner(36, 3.5);
    centre->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_text = new cards::Text(QString(), 14, 500, cards::Ink::Muted);
    m_text->setObjectName(name + QStringLiteral("LoadError"));
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setMaximumWidth(520);
    centre->addWidget(m_text, 0, Qt::AlignHCenter);
    m_retry = new cards::ActionButton(QStringLiteral("Try again"), QStringLiteral("refresh_rounded"),
                                      cards::ActionButton::Style::Outlined, [this, retry = std::move(retry)] {
                                          // Nothing here ends the busy state; the owner does that
                                          // once the new attempt is over. The retry function must
                                          // not be empty.
                                          m_retry->setBusy(true, QStringLiteral("Trying again…"));
                                          retry();
                                      });
    m_retry->setObjectName(name + QStringLiteral("Retry"));
    centre->addWidget(m_retry, 0, Qt::AlignHCenter);
    centre->addStretch(1);
}

} // namespace vantel
