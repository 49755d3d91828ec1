/*
 * Builds the main window's content and keeps it in step with the engine status, the followed scan,
 * the account, the theme and the running jobs. Navigation goes through showPage(), which replaces
 * the page widget with a new one from makePage() and gives it callbacks that lead back into the
 * shell. The controllers' change signals go to refreshLayout(), which pushes the current values
 * into the header, sidebar, background and mascot strip. placeChildren() sets the geometry by
 * hand, on a resize as well as on the steps of the page animation. The client is created before
 * the two controllers that take it.
 */
#include "app/app_shell.h"

#include "features/about/about_dialogs.h"

#include "app/destinations.h"
#include "app/sidebar.h"
#include "core/activity_monitor.h"
#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/status_controller.h"
#include "kit/theme/shield_colors.h"
#include "kit/theme/theme_controller.h"
#include "kit/widgets/command_header.h"
#include "kit/widgets/kit_paint.h"
#include "kit/scenes/mongoose_patrol.h"
#include "kit/widgets/motion.h"
#include "kit/scenes/pattern_background.h"
#include "features/account/account_service.h"
#include "features/scan/scan_controller.h"

#include <QGraphicsOpacityEffect>
#include <QResizeEvent>

namespace vantel {

namespace {
constexpr int kPageSlideMs = 180;
constexpr int kPatrolLeft = Sidebar::kMargin + Sidebar::kWidth; // 244: just right of the sidebar and its margin
} // namespace

AppShell::AppShell(ThemeController *theme, AccountService *account, host::WindowManager *windows, QWidget *parent)
    : AppShell(theme, account, windows, Options{}, parent)
{
}

AppShell::AppShell(ThemeController *theme, AccountService *account, host::WindowManager *windows, Options options,
                   QWidget *parent)
    : QWidget(parent), m_theme(theme), m_account(account), m_windows(windows),
      m_client(new EngineClient(options.engineAddress.value_or(EngineClient::baseUri()), this)),
      m_status(new StatusController(m_client, this)), m_scan(new ScanController(m_client, this)),
      m_index(startPage(qgetenv("VANTEL_START_PAGE")))
{
    m_files = options.files;
    m_background = new PatternBackground(this);
    m_body = new QWidget;
    m_body->setAttribute(Qt::WA_TranslucentBackground);
    m_background->setChild(m_body);

    m_header = new CommandHeader(m_windows, m_theme, m_body);
    m_header->setBrandWidth(Sidebar::kWidth);
    m_header->setHelpAction([this] { runInBackground(showHelp(this), QStringLiteral("help")); });
    m_header->setAboutAction([this](const std::optional<QString> &version) {
        runInBackground(showAbout(this, version), QStringLiteral("about"));
    });
    m_sidebar = new Sidebar([this](int index) { select(index); }, m_body);
    m_pageArea = new QWidget(m_body);
    m_patrol = new MongoosePatrol(m_body);
    m_pageIn = new kit::Tween(kPageSlideMs, this, kit::easeOutCubic);
    connect(m_pageIn, &kit::Tween::changed, this, &AppShell::placeChildren);
    // The opacity effect is only needed during the fade. Setting a null effect makes the widget
    // delete the old one, and the page then paints directly again.
    connect(m_pageIn, &kit::Tween::finished, this, [this] {
        if (m_page)
            m_page->setGraphicsEffect(nullptr);
    });

    // Whatever the status, the scan, the account, the theme or the count of running jobs says, the layout follows.
    connect(m_status, &StatusController::changed, this, &AppShell::refreshLayout);
    connect(m_scan, &ScanController::changed, this, &AppShell::refreshLayout);
    if (m_account)
        connect(m_account, &AccountService::changed, this, &AppShell::refreshLayout);
    if (m_theme)
        connect(m_theme, &ThemeController::changed, this, &AppShell::refreshLayout);
    connect(&ActivityMonitor::instance(), &ActivityMonitor::changed, this, &AppShell::refreshLayout);

    // A scan that the engine runs and nobody here follows yet is followed (started elsewhere, or from before).
    connect(m_status, &StatusController::changed, this, [this] {
        // Without a status yet, the list stays empty and adopt() is called with no ids.
        QStringList ids;
        if (m_status->status())
            ids = m_status->status()->runningScans();
        runInBackground(m_scan->adopt(ids));
    });

    // This needs the page area, the patrol and the tween created above. m_index already holds the
    // start page, so it is the empty m_page that makes showPage() build here.
    showPage(m_index);
    refreshLayout();
    if (options.boot)
        runInBackground(m_status->boot());
}

AppShell::~AppShell()
{
    // The scan controller stops first, then the status controller with its timers.
    m_scan->dispose();
    // Deleted by hand while m_client, which it was given, still exists. Left to the parent, the
    // children would go in order of creation, the client first.
    delete m_status;
    m_status = nullptr;
}

void AppShell::select(int index)
{
    // Reset before showPage(), which copies the focus into the page's context. If the clean-up
    // page is already on show it is not rebuilt, so it keeps the focus it was made with.
    m_cleanupFocus.reset();
    showPage(index);
}

void AppShell::open(int index)
{
    showPage(index);
}

// While a scan runs, `kind` is ignored. The page is opened through showPage() and not select(), so
// a clean-up focus survives.
void AppShell::startScan(const QString &kind)
{
    // The followed scan is the one that runs: while it does, the buttons only bring its page up.
    if (!m_scan->running())
        runInBackground(m_scan->start(kind));
    showPage(pages::kScan);
}

void AppShell::openCleanup(const QString &focus)
{
    m_cleanupFocus = focus;
    showPage(pages::kCleanup, true); // the clean-up page opens at the new focus
}

void AppShell::showPage(int index, bool anew)
{
    // Worked out before m_index is overwritten. An empty m_page counts as a change, which covers
    // the first call.
    const bool changed = index != m_index || !m_page;
    if (!changed && !anew) {
        // The page on show stays as it is: what was typed, where it was scrolled to and what it follows.
        refreshLayout();
        return;
    }
    m_index = index;
    if (m_page) {
        // The request may come from a button on this very page, through one of the context's
        // callbacks. deleteLater() lets that handler return before the page is destroyed; hide()
        // takes it off the screen at once.
        m_page->hide();
        m_page->deleteLater();
    }
    PageContext context;
    context.status = m_status;
    context.scan = m_scan;
    context.client = m_client;
    context.theme = m_theme;
    context.account = m_account;
    context.files = m_files;
    context.cleanupFocus = m_cleanupFocus;
    context.startScan = [this](const QString &kind) { startScan(kind); };
    context.openInternet = [this] { open(pages::kInternet); };
    context.open = [this](int i) { open(i); };
    context.openCleanup = [this](const QString &focus) { openCleanup(focus); };
    m_page = makePage(index, context);
    m_page->setParent(m_pageArea);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    m_page->show();
    m_patrol->raise();
    if (changed && !reduceMotion()) {
        auto *fade = new QGraphicsOpacityEffect(m_page);
        // Starts fully transparent, so the page cannot flash at full strength before the first
        // step of the tween.
        fade->setOpacity(0);
        m_page->setGraphicsEffect(fade);
        m_pageIn->start();
    } else {
        // Taken when motion is reduced, or when the same index is built anew, as openCleanup()
        // does on the clean-up page.
        m_pageIn->finish();
    }
    refreshLayout();
    placeChildren();
}

// Holds no state of its own: each call reads the sources again. While the status is empty the
// sidebar gets 0 threats and not paused, and the header gets no version.
void AppShell::refreshLayout()
{
    const ProtectionState state = m_status->state();
    const auto &status = m_status->status();
    m_background->setTint(ShieldColors::of(this).forState(state));
    m_header->setTitle(pageTitle(m_index), pageSubtitle(m_index));
    m_header->setState(state);
    m_header->setEngineVersion(status ? std::optional<QString>(status->version()) : std::nullopt);
    m_header->setBusy(m_scan->running());
    m_sidebar->update(m_index, m_scan->running(), status ? status->threatsOpen() : 0, state,
                      status && status->paused(), m_account ? m_account->email() : std::nullopt);

    const bool mascotOn = !m_theme || m_theme->mascot();
    const bool working = m_scan->running() || ActivityMonitor::instance().count() > 0;
    m_patrol->setDescription(
        mascotOn && working,
        [theme = m_theme] {
            if (theme)
                runInBackground(theme->setMascot(false));
        },
        m_scan->running() ? QStringLiteral("Scanning your computer…") : QStringLiteral("Vantel is working…"));
}

void AppShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_background->setGeometry(rect());
    placeChildren();
}

// Coordinates are the shell's own although most of these widgets are children of m_body, so m_body
// has to fill the shell. The std::max calls keep sizes from going negative in a very small window.
void AppShell::placeChildren()
{
    const int w = width(), h = height();
    const int headerHeight = m_header->height();
    m_header->setGeometry(0, 0, w, headerHeight);
    const int top = headerHeight - CommandHeader::kShadowMargin + 4;
    m_sidebar->setGeometry(Sidebar::kMargin, top, Sidebar::kWidth, std::max(0, h - top - Sidebar::kMargin));
    m_pageArea->setGeometry(kPatrolLeft, top, std::max(0, w - kPatrolLeft), std::max(0, h - top));
    if (m_page) {
        // The new page slides in from 2 % of its width to the right while it fades in.
        const double t = m_pageIn->value();
        // For a page area 1000 wide the offset is 20 pixels at t = 0 and none at t = 1.
        const int offset = int((1.0 - t) * 0.02 * m_pageArea->width());
        m_page->setGeometry(offset, 0, m_pageArea->width(), m_pageArea->height());
        if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_page->graphicsEffect()))
            fade->setOpacity(t);
    }
    m_patrol->setGeometry(kPatrolLeft, h - MongoosePatrol::kHeight, std::max(0, w - kPatrolLeft), MongoosePatrol::kHeight);
    // The strip covers the bottom of the page area, so it has to stay above it in the stacking
    // order.
    m_patrol->raise();
}

} // namespace vantel
