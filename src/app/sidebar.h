#pragma once

#include "app/destinations.h"
#include "core/engine/protection_state.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace vantel {

class AccountService;
namespace kit {
class Tween;
}

// One navigation item: icon, label, the open-threat badge and the busy ring.
class NavItem : public QAbstractButton
{
    Q_OBJECT
public:
    NavItem(const Destination &destination, QWidget *parent = nullptr);
    void setSelected(bool selected);
    void setBusy(bool busy);
    void setBadge(int count);
    bool selected() const { return m_selected; }
    bool busy() const { return m_busy; }
    int badge() const { return m_badge; }
    QSize sizeHint() const override { return {208, kHeight}; }
    // Narrower when the scroll bar takes its lane beside the items.
    QSize minimumSizeHint() const override { return {120, kHeight}; }
    static constexpr int kHeight = 44;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateAccessibleText();
    Destination m_destination;
    bool m_selected = false;
    bool m_busy = false;
    int m_badge = 0;
    bool m_hovered = false;
    kit::Tween *m_hover;
    kit::Tween *m_spin;
};

// The account's card at the foot of the sidebar.
class ProfileCard : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ProfileCard(QWidget *parent = nullptr);
    void setAccount(const std::optional<QString> &email);
    void setProtection(ProtectionState state, bool paused);
    void setSelected(bool selected);
    QString nameLine() const;
    QString stateLine() const;
    bool selected() const { return m_selected; }
    QSize sizeHint() const override { return {208, 70}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    std::optional<QString> m_email;
    ProtectionState m_state = ProtectionState::Checking;
    bool m_paused = false;
    bool m_selected = false;
    bool m_hovered = false;
    kit::Tween *m_hover;
};

// The left-hand menu: caption, the items over a sliding highlight, and the profile card.
class Sidebar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 232;
    static constexpr int kMargin = 12;
    static constexpr int kRowStep = 48;

    explicit Sidebar(std::function<void(int)> select, QWidget *parent = nullptr);

    // Everything the sidebar shows comes from the shell.
    void update(int pageIndex, bool scanRunning, int openThreats, ProtectionState state, bool paused,
                const std::optional<QString> &email);

    NavItem *item(int index) const { return m_items.value(index); }
    ProfileCard *profileCard() const { return m_profile; }
    int pageIndex() const { return m_index; }
    // The highlight's resting place and visibility (what it moves towards).
    int highlightTop() const;
    bool highlightShown() const { return m_index >= 0 && m_index <= 10; }
    double highlightOpacity() const;

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void paintHighlight();
    void revealSelected();
    void colourCaption();
    QLabel *m_caption = nullptr;
    QScrollArea *m_scroller = nullptr;
    std::function<void(int)> m_select;
    QList<NavItem *> m_items;
    ProfileCard *m_profile;
    QWidget *m_block;
    int m_index = 0;
    double m_fromTop = 0;
    double m_fromOpacity = 1;
    kit::Tween *m_move;
    kit::Tween *m_fade;
    // The panel's soft shadow, blurred once per size, colour and pixel density.
    QImage m_panel;
    struct PanelKey
    {
        QSize size;
        QRgb shadow = 0, glass = 0, hairline = 0;
        double ratio = 0;
        bool operator==(const PanelKey &) const = default;
    };
    PanelKey m_panelKey;
};

} // namespace vantel
