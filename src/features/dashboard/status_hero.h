#pragma once
// The first panel of the Protection page: the protection state as a large shield scene, the state line, a
// headline, a sentence that says what is wrong and what to do, three check chips and the main actions.

#include "core/engine/engine_status.h"
#include "core/engine/protection_state.h"
#include "kit/widgets/glass_panel.h"
#include "kit/scenes/shield_guard.h"
#include "kit/widgets/state_shield.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;

namespace vantel {

namespace kit {
class Tween;
}
namespace cards {
class ActionButton;
}
class GradientButton;
class TextBlock;

using HeroAction = std::function<void()>;
using PauseAction = std::function<void(std::optional<int> minutes)>;

// What the page hands the hero on every update. An action given as none leaves its control disabled.
struct HeroInputs
{
    std::optional<EngineStatus> status;
    ProtectionState state = ProtectionState::Checking;
    std::optional<QString> message;
    bool busy = false;
    bool fixing = false;
    HeroAction quickScan;
    HeroAction fix;
    HeroAction start;
    HeroAction fullScan;
    PauseAction pause;
    HeroAction resume;
    HeroAction endRemote;
    HeroAction restore;
};

// The one primary button of the hero as the situation picks it.
struct PrimaryChoice
{
    enum class Kind { Start, EndRemote, Restore, Resume, SmartScan };
    Kind kind = Kind::SmartScan;
    QString label;
    QString icon;
    bool red = false;
    HeroAction action;
};

// A pill with an icon and a label: success colour and a filled check when on, warning colour and an error icon
// when off. Colour changes run over 300 ms.
class CheckChip : public QWidget
{
    Q_OBJECT
public:
    CheckChip(const QString &label, bool on, QWidget *parent = nullptr);
    ~CheckChip() override;
    void setOn(bool on);
    bool on() const { return m_on; }
    QString label() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *) override;

private:
    QColor target() const;
    QString m_label;
    bool m_on;
    QColor m_from, m_to;
    kit::Tween *m_fade;
};

// The pause menu's button: a pause icon, "Pause" and a drop-down arrow; a click opens the menu of durations.
class PauseButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PauseButton(QWidget *parent = nullptr);
    void setOnPause(PauseAction onPause);
    bool hasAction() const { return bool(m_onPause); }
    // The menu's entries in order and their minutes (none: until resumed).
    static QList<std::pair<QString, std::optional<int>>> entries();
    // Opens the menu below the button (not modal); the menu is returned so tests can pick an entry.
    QMenu *openMenu();
    QMenu *menu() const { return m_menu; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void changeEvent(QEvent *) override;

private:
    PauseAction m_onPause;
    QPointer<QMenu> m_menu;
    bool m_hover = false;
};

class StatusHero : public GlassPanel
{
    Q_OBJECT
public:
    explicit StatusHero(QWidget *parent = nullptr);
    ~StatusHero() override;

    void setInputs(const HeroInputs &inputs);
    const HeroInputs &inputs() const { return m_inputs; }

    // The sentence under the headline.
    static QString detail(const HeroInputs &inputs);
    static QString headlineOf(const HeroInputs &inputs);
    static QString stateLabelOf(const HeroInputs &inputs);
    static PrimaryChoice primaryOf(const HeroInputs &inputs);
    // The content is at least this wide for the side-by-side form.
    static constexpr int kWideFrom = 640;
    bool wide() const { return m_wide; }

    // The parts, for the page's tests and screens.
    GradientButton *primaryButton() const { return m_primary; }
    PrimaryChoice::Kind primaryKind() const { return m_primaryKind; }
    GradientButton *fixButton() const { return m_fix; }
    cards::ActionButton *fullScanButton() const { return m_fullScan; }
    PauseButton *pauseButton() const { return m_pause; }
    QList<CheckChip *> chips() const { return m_chips; }
    QLabel *stateLabel() const { return m_stateLabel; }
    QLabel *databaseLabel() const { return m_dbLabel; }
    TextBlock *headlineLabel() const { return m_headline; }
    TextBlock *detailLabel() const { return m_detail; }
    ShieldGuard *guard() const { return m_guard; }
    StateShield *shield() const { return m_shield; }

protected:
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void arrange();
    void makeScene();
    void restyle();
    void crossFade();
    void endCrossFade();

    HeroInputs m_inputs;
    bool m_wide = true;
    bool m_arranged = false;
    std::optional<ProtectionState> m_shownState;
    std::optional<QString> m_shownMessage;

    QWidget *m_content;
    QBoxLayout *m_row;
    QWidget *m_sceneBox;
    QPointer<ShieldGuard> m_guard;
    QPointer<StateShield> m_shield;
    QWidget *m_texts;
    QWidget *m_stateLine;
    class StateDot *m_dot;
    QLabel *m_stateLabel;
    QWidget *m_divider;
    QLabel *m_dbLabel;
    TextBlock *m_headline;
    TextBlock *m_detail;
    class DetailBox *m_detailBox;
    class WrapRow *m_chipRow;
    QList<CheckChip *> m_chips;
    class WrapRow *m_actionRow;
    GradientButton *m_primary;
    PrimaryChoice::Kind m_primaryKind = PrimaryChoice::Kind::Start;
    GradientButton *m_fix;
    cards::ActionButton *m_fullScan;
    PauseButton *m_pause;
    kit::Tween *m_fade;
    QList<QPointer<QWidget>> m_ghosts;
};

} // namespace vantel
