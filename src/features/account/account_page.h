#pragma once
// The account page: who is signed in on this computer, sign-in, the account pages of the web site, sign-out and
// deletion. It shows the account service's present state and rebuilds whenever the service changes.

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QMenu;

namespace vantel {

class AccountService;

namespace cards {
class ActionButton;
class Text;
} // namespace cards

class AccountPage : public QWidget
{
    Q_OBJECT
public:
    explicit AccountPage(AccountService *account, QWidget *parent = nullptr);

    QCoro::Task<> signIn();
    QCoro::Task<> signOut();
    QCoro::Task<> deleteAccount();

    QString titleText() const;
    QString statusText() const;
    QString avatarText() const;
    QString computerLine() const;
    cards::ActionButton *signInButton() const { return m_signIn; }
    cards::ActionButton *manageButton() const { return m_manage; }
    cards::ActionButton *menuButton() const { return m_menuButton; }
    cards::ActionButton *devicesLink() const { return m_devices; }
    QMenu *menu() const { return m_menu; }

    // The computer's local host name (tests may set it).
    static QString hostName();

private:
    void sync();

    QPointer<AccountService> m_account;
    QWidget *m_avatar;
    cards::Text *m_title;
    cards::Text *m_status;
    cards::Text *m_computer;
    cards::ActionButton *m_devices;
    cards::ActionButton *m_signIn;
    cards::ActionButton *m_manage;
    cards::ActionButton *m_menuButton;
    QMenu *m_menu;
};

} // namespace vantel
