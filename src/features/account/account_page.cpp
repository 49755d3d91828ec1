#include "features/account/account_page.h"

#include "core/crash_log.h"
#include "core/platform/open_links.h"
#include "features/account/account_service.h"
#include "features/account/sign_in_dialogs.h"
#include "kit/page/card_kit.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/entrance_fade.h"
#include "kit/widgets/glass_panel.h"
#include "kit/widgets/vantel_toast.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;

namespace {

// The 56 px avatar: the brand gradient with the e-mail's first letter, or a person icon.
class Avatar : public QWidget
{
public:
    Avatar() { setFixedSize(56, 56); }
    void setLetter(const QString &letter)
    {
        m_letter = letter;
        setAccessibleName(letter.isEmpty() ? QStringLiteral("Account") : letter);
        update();
    }
    QString letter() const { return m_letter; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(ShieldColors::of(this).brandGradient(box));
        p.drawEllipse(box);
        p.setPen(Qt::white);
        if (m_letter.isEmpty()) {
            p.setFont(AppTheme::iconFont(30));
            p.drawText(box, Qt::AlignCenter, AppTheme::iconGlyph(QStringLiteral("person")));
        } else {
            p.setFont(AppTheme::brand(24, 700));
            p.drawText(box, Qt::AlignCenter, m_letter);
        }
    }

private:
    QString m_letter;
};

QString sitePage(const QUrl &site, const QString &path)
{
    QString base = site.toString();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

void open(const QString &url)
{
    runInBackground([](QString address) -> QCoro::Task<> { co_await openUrl(address); }(url), QStringLiteral("links"));
}

} // namespace

QString AccountPage::hostName()
{
    return QHostInfo::localHostName();
}

AccountPage::AccountPage(AccountService *account, QWidget *parent) : QWidget(parent), m_account(account)
{
    setObjectName(QStringLiteral("accountPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 4, 24, 24);
    scroll->setWidget(content);

    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    auto *avatar = new Avatar;
    avatar->setObjectName(QStringLiteral("avatar"));
    m_avatar = avatar;
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    m_title = new Text(QString(), 18, 700);
    m_title->setFont(AppTheme::brand(18, 700));
    m_title->setOneLine();
    m_title->setObjectName(QStringLiteral("accountTitle"));
    m_status = new Text(QString(), 13.5, 400, Ink::Muted);
    m_status->setObjectName(QStringLiteral("accountStatus"));
    auto *computerRow = new QHBoxLayout;
    computerRow->setSpacing(6);
    computerRow->addWidget(new cards::Glyph(QStringLiteral("computer"), 16, Ink::Muted));
    m_computer = new Text(QString(), 13, 400, Ink::Muted);
    m_computer->setOneLine();
    m_computer->setTextAndTip(QStringLiteral("This computer: ") + hostName());
    m_computer->setObjectName(QStringLiteral("accountComputer"));
    computerRow->addWidget(m_computer, 1);
    m_devices = new ActionButton(QStringLiteral("Show managed devices"), QStringLiteral("chevron_right"),
                                 ActionButton::Style::Text, [this] {
                                     if (m_account)
                                         open(sitePage(m_account->site(), QStringLiteral("/account/devices/")));
                                 });
    m_devices->setObjectName(QStringLiteral("managedDevices"));
    m_devices->setInk(Ink::Accent);
    texts->addWidget(m_title);
    texts->addWidget(m_status);
    texts->addLayout(computerRow);
    texts->addWidget(m_devices, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);

    auto *actions = new QVBoxLayout;
    actions->setSpacing(8);
    m_signIn = new ActionButton(QStringLiteral("Sign in"), QStringLiteral("person"), ActionButton::Style::Filled,
                                [this] { runInBackground(signIn(), QStringLiteral("account")); });
    m_signIn->setObjectName(QStringLiteral("signIn"));
    m_manage = new ActionButton(QStringLiteral("Manage account"), QStringLiteral("open_in_new"), ActionButton::Style::Outlined,
                                [this] {
                                    if (m_account)
                                        open(sitePage(m_account->site(), QStringLiteral("/account/")));
                                });
    m_manage->setObjectName(QStringLiteral("manageAccount"));
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("accountMenu"));
    QAction *out = m_menu->addAction(QStringLiteral("Sign out on this computer"));
    out->setObjectName(QStringLiteral("signOut"));
    connect(out, &QAction::triggered, this, [this] { runInBackground(signOut(), QStringLiteral("account")); });
    QAction *remove = m_menu->addAction(QStringLiteral("Delete account"));
    remove->setObjectName(QStringLiteral("deleteAccount"));
    connect(remove, &QAction::triggered, this, [this] { runInBackground(deleteAccount(), QStringLiteral("account")); });
    m_menuButton = new ActionButton(QString(), QStringLiteral("more_vert"), ActionButton::Style::Text, [this] {
        m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
    });
    m_menuButton->setObjectName(QStringLiteral("accountOptions"));
    m_menuButton->setToolTip(QStringLiteral("Account options"));
    m_menuButton->setAccessibleName(QStringLiteral("Account options"));
    actions->addWidget(m_signIn);
    actions->addWidget(m_manage);
    actions->addWidget(m_menuButton, 0, Qt::AlignRight);
    actions->addStretch(1);
    row->addLayout(actions);

    auto *card = new GlassPanel(inner, QMargins(22, 20, 22, 20));
    card->setObjectName(QStringLiteral("profileCard"));
    column->addWidget(new EntranceFade(card, 0));
    column->addStretch(1);

    if (m_account)
        connect(m_account, &AccountService::changed, this, &AccountPage::sync);
    sync();
}

QString AccountPage::titleText() const
{
    return m_title->text();
}

QString AccountPage::statusText() const
{
    return m_status->isHidden() ? QString() : m_status->text();
}

QString AccountPage::avatarText() const
{
    return static_cast<Avatar *>(m_avatar)->letter();
}

QString AccountPage::computerLine() const
{
    return m_computer->text();
}

void AccountPage::sync()
{
    const bool in = m_account && m_account->signedIn();
    const QString email = m_account ? m_account->email().value_or(QString()) : QString();
    static_cast<Avatar *>(m_avatar)->setLetter(email.isEmpty() ? QString() : email.left(1).toUpper());
    m_title->setTextAndTip(email.isEmpty() ? QStringLiteral("Vantel account") : email);
    QString status;
    if (m_account && m_account->notice())
        status = *m_account->notice();
    else if (in)
        status = QStringLiteral("Signed in. Use this Vantel account on all devices you want to protect.");
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    m_devices->setVisible(!email.isEmpty());
    const bool menuHadFocus = m_menuButton->hasFocus();
    m_signIn->setVisible(!in);
    m_menuButton->setVisible(in);
    if (menuHadFocus && !in)
        m_signIn->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> AccountPage::signIn()
{
    QPointer<AccountPage> self(this);
    const bool in = co_await showSignIn(this, m_account);
    if (in && self && isVisible())
        VantelToast::showToast(this, QStringLiteral("You're signed in."), ToastKind::Success);
}

QCoro::Task<> AccountPage::signOut()
{
    co_await confirmSignOut(this, m_account);
}

QCoro::Task<> AccountPage::deleteAccount()
{
    QPointer<AccountPage> self(this);
    const bool deleted = co_await confirmDeleteAccount(this, m_account);
    if (deleted && self && isVisible())
        VantelToast::showToast(this, QStringLiteral("Your account is deleted."), ToastKind::Success);
}

} // namespace vantel
