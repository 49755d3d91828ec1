#pragma once
// The twelve protection feature tiles at the foot of the Protection page, each with its status line, a switch
// for the features that can be turned on and off, and a button that acts or opens the feature's page; and the
// grid that lays them out in as many columns as the width allows.

#include "core/engine/engine_status.h"
#include "kit/widgets/glass_panel.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace vantel {

namespace kit {
class Tween;
}
namespace cards {
class ActionButton;
}
class EntranceFade;
class TextBlock;
class VantelSwitch;

// The button at the bottom right of a tile.
struct TileButton
{
    QString label;
    QString icon;
    std::function<void()> onPressed; // none: disabled
    bool spinning = false;           // the turning sync icon of a running update
};

// One tile's description.
struct TileContent
{
    QString icon;
    QString title;
    QString text;
    std::optional<bool> value;              // none: no switch
    std::function<void(bool)> onChanged;    // none: the switch is disabled
    std::optional<TileButton> button;
    bool warn = false;
};

// What the tiles act through: the page's runner actions and its navigation.
struct TileActions
{
    bool busy = false;
    std::optional<QString> what;
    std::function<void(bool)> setRealtime;
    std::function<void(bool)> setShield;
    std::function<void(bool)> setUsbAutoscan;
    std::function<void(bool)> setWebProtection;
    std::function<void()> restoreFiles;
    std::function<void()> update;
    std::function<void()> fullScan;
    std::function<void()> openInternet;
    std::function<void(int page)> open;
};

// The twelve tile descriptions of a status, in their order.
QList<TileContent> featureTiles(const EngineStatus &status, const TileActions &actions,
                             const QDateTime &now = QDateTime::currentDateTime());

// The sync icon that turns once every 1100 ms while it is shown.
class SpinningIcon : public QWidget
{
    Q_OBJECT
public:
    explicit SpinningIcon(QWidget *parent = nullptr);
    ~SpinningIcon() override;
    bool turning() const;
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    kit::Tween *m_turn;
};

class FeatureTile : public GlassPanel
{
    Q_OBJECT
public:
    explicit FeatureTile(const TileContent &about, QWidget *parent = nullptr);
    ~FeatureTile() override;

    void setContent(const TileContent &about);
    const TileContent &content() const { return m_content; }

    // The tile colour's role: warning when switched off or needing attention, else success.
    bool warning() const;
    QLabel *titleLabel() const { return m_title; }
    TextBlock *textLabel() const { return m_text; }
    VantelSwitch *toggle() const { return m_switch; }
    cards::ActionButton *button() const { return m_button; }
    SpinningIcon *spinner() const { return m_spinner; }

    static constexpr int kContentHeight = 156;

protected:
    void changeEvent(QEvent *) override;

private:
    void restyle();

    TileContent m_content;
    class TileIcon *m_icon;
    QLabel *m_title;
    TextBlock *m_text;
    VantelSwitch *m_switch;
    QWidget *m_buttonRow;
    SpinningIcon *m_spinner;
    cards::ActionButton *m_button;
};

// Lays tiles out in reading order, 14 px apart, in as many columns as the width gives; tile i fades in after
// 140 + 45 x i ms.
class TileGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TileGrid(QWidget *parent = nullptr);

    // Updates the tiles in place (made at the first call, or when the count changes).
    void setTiles(const QList<TileContent> &contents);
    const QList<FeatureTile *> &tiles() const { return m_tiles; }
    int columns() const { return m_columns; }

    // 4 from 1400 px, 3 from 860, 2 from 560, else 1; with three or more columns a lone tile in the last row
    // takes one column away (once).
    static int columnsFor(int width, int count);
    static constexpr int kGap = 14;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    int arrange(int width, bool apply);
    int measure(int width) const;

    QList<FeatureTile *> m_tiles;
    QList<EntranceFade *> m_fades;
    int m_columns = 0;
};

} // namespace vantel
