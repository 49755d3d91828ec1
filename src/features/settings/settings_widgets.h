#pragma once
// The pieces the Settings page is made of: a section card, a row, the theme tiles and the two questions of an
// added exclusion.

#include "kit/page/card_kit.h"
#include "kit/widgets/glass_panel.h"
#include "kit/theme/theme_controller.h"

#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;

namespace vantel::settings {

// A card with a 42 px tile holding the icon on the brand gradient, the title and the muted description, then its
// rows.
class Section : public GlassPanel
{
    Q_OBJECT
public:
    Section(const QString &icon, const QString &title, const QString &description, QWidget *parent = nullptr);
    void addRow(QWidget *row);
    QVBoxLayout *rows() const { return m_rows; }
    QString title() const { return m_title; }

private:
    QString m_title;
    QVBoxLayout *m_rows;
};

// One row: an icon in the accent role (or a control of its own in its place), the title, the muted subtitle,
// controls at the right end and, under the texts, an optional choice.
class Row : public QWidget
{
    Q_OBJECT
public:
    Row(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    Row(QWidget *leading, const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    void setSubtitle(const QString &subtitle);
    QString title() const { return m_title->text(); }
    QString subtitle() const { return m_subtitle->text(); }
    void addTrailing(QWidget *control);
    void setChoice(QWidget *choice);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void build(QWidget *leading, const QString &title, const QString &subtitle);
    cards::Text *m_title = nullptr;
    cards::Text *m_subtitle = nullptr;
    QHBoxLayout *m_trailing = nullptr;
    QVBoxLayout *m_texts = nullptr;
};

// A 190 px tile with a miniature of the window in a theme above its label; the selected one is tinted.
class ThemeTile : public QWidget
{
    Q_OBJECT
public:
    ThemeTile(ThemeMode mode, const QString &label, std::function<void()> onTap, QWidget *parent = nullptr);
    ~ThemeTile() override;
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    ThemeMode mode() const { return m_mode; }
    QString label() const { return m_label; }
    QSize sizeHint() const override { return {190, 136}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    ThemeMode m_mode;
    QString m_label;
    std::function<void()> m_onTap;
    bool m_selected = false;
    bool m_keyboardFocus = false;
    double m_from = 0;
    double m_to = 0;
    kit::Tween *m_fade;
};

// The text asked for a file type, a detection name or a path pattern: "Cancel" gives nothing, "Next" (and Enter)
// the field's text, also when empty.
class AskTextDialog : public QDialog
{
    Q_OBJECT
public:
    AskTextDialog(QWidget *parent, const QString &kind);
    QLineEdit *field() const { return m_field; }
    cards::ActionButton *nextButton() const { return m_next; }
    cards::ActionButton *cancelButton() const { return m_cancel; }
    QString title() const { return m_titleText; }

private:
    QString m_titleText;
    QLineEdit *m_field;
    cards::ActionButton *m_next;
    cards::ActionButton *m_cancel;
};

// Where an exclusion applies: three choices, each closing the dialog with its scope.
class AskScopeDialog : public QDialog
{
    Q_OBJECT
public:
    AskScopeDialog(QWidget *parent, const QString &kind);
    // The choice's button by scope ("all", "scan", "realtime").
    QAbstractButton *option(const QString &scope) const;
    QString chosen() const { return m_chosen; }

private:
    QString m_chosen;
    QList<QPair<QString, QAbstractButton *>> m_options;
};

// The dialogs awaited: the typed text / the chosen scope, none when dismissed.
QCoro::Task<std::optional<QString>> askText(QWidget *context, QString kind);
QCoro::Task<std::optional<QString>> askScope(QWidget *context, QString kind);

} // namespace vantel::settings
