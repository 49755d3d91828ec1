#pragma once
// The panels of the internet security page that show what the page loaded (Wi-Fi link, recently blocked
// sites, apps online) or call the engine themselves (protective DNS, link check, password check), and the
// pieces every panel is made of: the header with its tinted tile, the muted text and the panel surface.

#include "core/engine/engine_documents.h"
#include "features/internet/internet_text.h"
#include "kit/page/card_kit.h"
#include "kit/widgets/glass_panel.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLineEdit;
class QProgressBar;
class QVBoxLayout;

namespace vantel {
class EngineClient;
class VantelSwitch;
} // namespace vantel

namespace vantel::internet {

// The 40 x 40 tile of a header: the ink from 28 % to 8 % opacity, the icon in the ink.
class HeaderTile : public QWidget
{
    Q_OBJECT
public:
    HeaderTile(const QString &icon, cards::Ink ink, QWidget *parent = nullptr);
    void setInk(cards::Ink ink);
    cards::Ink ink() const { return m_ink; }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon;
    cards::Ink m_ink;
};

// A panel's header row: the tile, the title, and a trailing control at the right end.
class PanelHeader : public QWidget
{
    Q_OBJECT
public:
    PanelHeader(const QString &icon, const QString &title, cards::Ink ink, QWidget *parent = nullptr);
    void setInk(cards::Ink ink) { m_tile->setInk(ink); }
    cards::Ink ink() const { return m_tile->ink(); }
    // Replaces the trailing control (none removes it); the header owns it.
    void setTrailing(QWidget *trailing);
    QWidget *trailing() const { return m_trailing; }
    cards::Text *title() const { return m_title; }

private:
    HeaderTile *m_tile;
    cards::Text *m_title;
    QPointer<QWidget> m_trailing;
};

// Muted secondary text: size 13, line height 1.4.
cards::Text *mutedText(const QString &text, QWidget *parent = nullptr);

// The surface of every panel: 20 px inside, no tap, no lift. Its content is a left-aligned column.
class Panel : public GlassPanel
{
    Q_OBJECT
public:
    Panel(const QString &icon, const QString &title, cards::Ink ink, QWidget *parent = nullptr);
    PanelHeader *header() const { return m_header; }
    QVBoxLayout *column() const { return m_column; }

protected:
    // Removes every widget under the header (for panels that lay their body out anew).
    void clearBody();

private:
    PanelHeader *m_header;
    QVBoxLayout *m_column;
};

// Whether a widget still belongs to what root shows: not taken out by a panel laying its body out anew.
bool livesIn(const QWidget *widget, const QWidget *root);
// Marks a widget as taken out (it is deleted later).
void dropWidget(QWidget *widget);

// Shows a toast only while the widget is shown.
void toastIfShown(QWidget *widget, const QString &message, bool error);

// ---- Link checker ----
class LinkCheckerPanel : public Panel
{
    Q_OBJECT
public:
    // onAllowed runs after a site was trusted (the page reloads).
    LinkCheckerPanel(EngineClient *client, std::function<void()> onAllowed, QWidget *parent = nullptr);

    QCoro::Task<> check();
    QCoro::Task<> trust();

    QLineEdit *field() const { return m_field; }
    cards::ActionButton *checkButton() const { return m_check; }
    cards::ActionButton *trustButton() const { return m_trust; }
    const std::optional<UrlVerdict> &verdict() const { return m_verdict; }
    const std::optional<QString> &error() const { return m_error; }
    bool checking() const { return m_checking; }
    QString verdictText() const;
    cards::Ink verdictInk() const;
    QString verdictIcon() const;

private:
    void sync();
    QPointer<EngineClient> m_client;
    std::function<void()> m_onAllowed;
    std::optional<UrlVerdict> m_verdict;
    std::optional<QString> m_error;
    bool m_checking = false;
    bool m_trusting = false;
    QLineEdit *m_field;
    cards::Text *m_errorText;
    cards::ActionButton *m_check;
    QWidget *m_result;
    cards::Glyph *m_verdictIcon;
    cards::Text *m_verdictLine;
    cards::Text *m_reason;
    cards::ActionButton *m_trust;
};

// ---- Password breach check ----
class PasswordPanel : public Panel
{
    Q_OBJECT
public:
    explicit PasswordPanel(EngineClient *client, QWidget *parent = nullptr);

    QCoro::Task<> check();

    QLineEdit *field() const { return m_field; }
    cards::ActionButton *checkButton() const { return m_check; }
    const std::optional<qint64> &timesSeen() const { return m_timesSeen; }
    const std::optional<QString> &error() const { return m_error; }
    bool checking() const { return m_checking; }
    QString resultText() const;

private:
    void sync();
    QPointer<EngineClient> m_client;
    std::optional<qint64> m_timesSeen;
    std::optional<QString> m_error;
    bool m_checking = false;
    QLineEdit *m_field;
    cards::Text *m_errorText;
    cards::ActionButton *m_check;
    QWidget *m_result;
    cards::Glyph *m_resultIcon;
    cards::Text *m_resultLine;
};

// ---- Protective DNS ----
class DnsPanel : public Panel
{
    Q_OBJECT
public:
    explicit DnsPanel(EngineClient *client, QWidget *parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> set(bool on);

    const std::optional<QJsonObject> &dns() const { return m_dns; }
    bool switching() const { return m_switching; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    VantelSwitch *toggle() const { return m_switch; }
    cards::Spinner *spinner() const { return m_spinner; }
    cards::ActionButton *retryButton() const { return m_retry; }
    QString bodyText() const;

signals:
    void loaded();

protected:
    void showEvent(QShowEvent *) override;

private:
    void sync();
    QPointer<EngineClient> m_client;
    std::optional<QJsonObject> m_dns;
    std::optional<QString> m_loadError;
    bool m_switching = false;
    bool m_loading = false;
    bool m_started = false;
    QWidget *m_trailingBox;
    VantelSwitch *m_switch;
    cards::Spinner *m_spinner;
    cards::Text *m_state;
    cards::Text *m_line;
    cards::ActionButton *m_retry;
};

// ---- Wi-Fi inspector ----
class WifiPanel : public Panel
{
    Q_OBJECT
public:
    explicit WifiPanel(QWidget *parent = nullptr);
    void setWifi(const std::optional<QJsonObject> &wifi);
    cards::Text *titleText() const { return m_title; }
    cards::Text *lineText() const { return m_line; }

private:
    cards::Text *m_title;
    cards::Text *m_line;
};

// ---- Recently blocked ----
class BlockedPanel : public Panel
{
    Q_OBJECT
public:
    explicit BlockedPanel(QWidget *parent = nullptr);
    void setEvents(const QList<QJsonObject> &events);
    static constexpr int kRows = 4;
    // The host lines on show, in order.
    QStringList lines() const;

private:
    QList<QJsonObject> m_events;
    bool m_set = false;
};

// ---- Network monitor ----
class ConnectionsPanel : public Panel
{
    Q_OBJECT
public:
    explicit ConnectionsPanel(QWidget *parent = nullptr);
    void setApps(const std::optional<QList<NetworkApp>> &apps, bool loading, bool hasBotnetList);
    static constexpr int kRows = 10;
    QString lineText() const;
    QString countText() const;
    QProgressBar *progress() const { return m_progress; }
    // The app names on show, in order.
    QStringList names() const;

private:
    cards::Text *m_count;
    cards::Text *m_line;
    QProgressBar *m_progress;
    QWidget *m_rows;
    QVBoxLayout *m_rowList;
    std::optional<QList<NetworkApp>> m_apps;
    bool m_hasApps = false;
};

} // namespace vantel::internet
