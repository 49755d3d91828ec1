#pragma once
// Input checks of the screens: each returns a sentence for the person, or nothing when the input is fine.
// Screens show the sentence by the field and send nothing.

#include <QString>

#include <optional>

namespace vantel {

std::optional<QString> emailProblem(const QString &text);
std::optional<QString> accountEmailProblem(const QString &text);
std::optional<QString> emailCodeProblem(const QString &text);
std::optional<QString> linkProblem(const QString &text);
std::optional<QString> messageProblem(const QString &text);
std::optional<QString> portProblem(const QString &text);

// The shapes behind the checks above.
bool looksLikeEmail(const QString &text);
bool looksLikeLink(const QString &text);

} // namespace vantel
