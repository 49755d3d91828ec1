#pragma once
// One main program per user: the first start listens on a local socket in a folder only this user can enter;
// a later start asks it to bring its window to the front and ends.

#include <QLocalServer>
#include <QObject>
#include <QString>

class QWidget;

namespace vantel::shell {

class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    enum class Claim
    {
        First,      // no other instance: this one listens now
        HandedOver, // a running instance was asked to come to the front
        Unavailable // no private folder for the socket: run on without the check
    };

    // `folder` holds the socket; it is made (or kept) with mode 0700 and must belong to this user.
    explicit SingleInstance(QString folder = defaultFolder(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder (XDG_RUNTIME_DIR) with a folder of our own in it.
    static QString defaultFolder();

    Claim claim(int connectTimeoutMs = 1000);
    QString socketPath() const;

    // What a later start sends.
    static constexpr const char *kActivate = "activate\n";

signals:
    // A later start asked this instance to bring its window to the front.
    void activationRequested();

private:
    bool preparePrivateFolder() const;
    void onConnection();

    QString m_folder;
    QLocalServer m_server;
};

// Brings a window back from the taskbar, raises it and gives it the keyboard.
void bringToFront(QWidget *window);

} // namespace vantel::shell
