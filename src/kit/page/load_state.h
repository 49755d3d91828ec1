#pragma once

#include "kit/page/card_kit.h"

#include <QWidget>

#include <functional>

namespace vantel {

// What a page shows before its first good load: a spinner, or why the load failed with a way to try again.
class LoadState : public QWidget
{
    Q_OBJECT
public:
    // name: the prefix of the parts' object names ("<name>LoadError", "<name>Retry"); retry runs on "Try again".
    LoadState(const QString &name, int bottomRoom, std::function<void()> retry, QWidget *parent = nullptr);

    cards::Spinner *spinner() const { return m_spinner; }
    cards::Text *text() const { return m_text; }
    cards::ActionButton *retryButton() const { return m_retry; }

private:
    cards::Spinner *m_spinner;
    cards::Text *m_text;
    cards::ActionButton *m_retry;
};

} // namespace vantel
