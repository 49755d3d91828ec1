#pragma once
// The network chooser at the top of the smart home page: the network shown, a menu of every network the
// engine knows (those in range first, then the saved ones) and a small menu to stop watching the shown
// network. It holds no state of its own and calls no engine: the page hands it the list and two callbacks.

#include <QAbstractButton>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QHBoxLayout;

namespace vantel::smarthome {

// The two groups of the network menu, each in the given order.
struct PickerGroups
{
    QList<QJsonObject> inRange;
    QList<QJsonObject> saved;
};
PickerGroups pickerGroups(const QList<QJsonObject> &networks);

// The picker's row of one network: its icon, name, adapter and badges.
QWidget *pickerRow(const QJsonObject &network, bool selected);
// The icon of a row: a cable for a wired network, else bars by "signal" (thresholds 40 and 70).
QString pickerIcon(const QJsonObject &network);
// The badges of a row, in order.
QStringList pickerBadges(const QJsonObject &network);

class NetworkPicker : public QWidget
{
    Q_OBJECT
public:
    explicit NetworkPicker(QWidget *parent = nullptr);

    void setData(QList<QJsonObject> networks, std::optional<QString> selectedId,
                 std::function<void(QString)> onChoose, std::function<void()> onStopWatching);

    // The network shown on the button, or none.
    std::optional<QJsonObject> shown() const;
    QAbstractButton *networkButton() const { return m_button; }
    QAbstractButton *moreButton() const { return m_more; }
    // The menus as they open (built anew each time; deleted when closed).
    QMenu *buildNetworkMenu();
    QMenu *buildMoreMenu();
    // The text the button shows: the network's name, or "Not connected to a network".
    QString buttonText() const;

private:
    void sync();

    QList<QJsonObject> m_networks;
    std::optional<QString> m_selected;
    std::function<void(QString)> m_onChoose;
    std::function<void()> m_onStop;
    QAbstractButton *m_button;
    QHBoxLayout *m_buttonRow;
    QWidget *m_rowHolder = nullptr;
    QAbstractButton *m_more;
    QJsonObject m_shownSignature;
    bool m_hasShown = false;
};

} // namespace vantel::smarthome
