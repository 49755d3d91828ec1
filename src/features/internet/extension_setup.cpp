/*
 * Turns the engine's list of browsers into a row of chips and carries out what a chip does. The
 * first show of the strip runs load(), which keeps the answer in m_browsers, m_available and
 * m_failed; sync() then derives the widgets from these and from m_busyBrowser, so a change to that
 * state needs a sync() after it. A chip click runs add(), which either opens a store page or asks
 * the engine for a path and shows it in SetupStepsDialog. Both are coroutines that the strip may
 * not outlive, so they check a QPointer to it before writing state back.
 */
#include "features/internet/extension_setup.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"
#include "core/platform/open_links.h"
#include "features/internet/internet_panels.h"
#include "features/internet/internet_text.h"
#include "kit/page/dialog_wait.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/vantel_toast.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QVBoxLayout>

namespace vantel::internet {

using cards::ActionButton;
using cards::Ink;
using cards::Text;

ProcessStarter systemProcessStarter()
{
    // The arguments go over as a list, so a path or address with spaces needs no quoting. The
    // started program keeps running when this one exits.
    return [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
}

bool startableBrowser(const QString &exe)
{
    const QFileInfo info(exe);
    // A bare name such as "chrome.exe" fails the absolute test; otherwise it would be looked up
    // relative to the current directory. isFile() turns away folders, which can count as
    // executable too.
    return !exe.isEmpty() && QFileInfo(exe).isAbsolute() && info.exists() && info.isFile() &&
           info.isExecutable();
}

namespace {

void toast(QWidget *where, const QString &message, ToastKind kind)
{
    // Without a visible widget to show it on, the message is dropped.
    if (where && where->isVisible())
        VantelToast::showToast(where, message, kind);
}

// The small mark of a supported browser: a disc in its colour with its initial.
QColor browserColour(const QString &name)
{
    if (name == QLatin1String("Chrome"))
        return QColor(0x1A, 0x73, 0xE8);
    if (name == QLatin1String("Edge"))
        return QColor(0x0C, 0x8C, 0x7E);
    if (name == QLatin1String("Brave"))
        return QColor(0xFB, 0x54, 0x2B);
    if (name == QLatin1String("Firefox"))
        return QColor(0xE6, 0x6A, 0x1F);
    // An invalid colour tells paintEvent() to draw the globe instead of an initial. The names are
    // compared with case, so "chrome" ends up here too.
    return {};
}

} // namespace

// ---- Chip ----

BrowserChip::BrowserChip(const QString &name, QWidget *parent) : QAbstractButton(parent), m_name(name)
{
    setObjectName(QStringLiteral("browserChip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setText(name);
    setAccessibleName(name);
    setToolTip(cards::plainTip(QStringLiteral("Vantel Web Protection for %1").arg(name)));
    m_spinner = new cards::Spinner(16, 2, Ink::Primary, this);
    // Centres the 16 px spinner in the 20 px logo box that paintEvent() places at x = 10: 10 + (20
    // - 16) / 2 = 12. The height comes from sizeHint() because the chip has not been laid out yet.
    m_spinner->move(12, (sizeHint().height() - 16) / 2);
    m_spinner->hide();
}

void BrowserChip::setBusy(bool busy)
{
    // paintEvent() leaves the logo out while this is set, so the spinner does not lie on top of
    // it.
    m_busy = busy;
    m_spinner->setVisible(busy);
    update();
}

QSize BrowserChip::sizeHint() const
{
    const QFontMetrics fm(AppTheme::body(14, 600));
    // From left to right: margin 10, logo 20, gap 8, the name, gap 6, mark 14, margin 12, so 70 px
    // plus the name. The height is at least 7 + 20 + 7 = 34. paintEvent() uses the same numbers;
    // change both together.
    return {10 + 20 + 8 + fm.horizontalAdvance(m_name) + 6 + 14 + 12, 7 + std::max(20, fm.height()) + 7};
}

void BrowserChip::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BrowserChip::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void BrowserChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ShieldColors &c = ShieldColors::of(this);
    QPainterPath shape;
    // The half-pixel inset puts the 1 px outline on whole pixels and keeps it inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(shape, c.glass);
    if (m_hover && isEnabled())
        p.fillPath(shape, withOpacity(cards::inkColor(this, Ink::OnSurface), 0.06));
    p.setPen(QPen(c.hairline, 1));
    p.drawPath(shape);
    // Set after the plate and its outline are drawn, so a disabled chip fades only its logo, name
    // and mark.
    if (!isEnabled())
        p.setOpacity(0.55);

    const QRectF box(10, (height() - 20) / 2.0, 20, 20);
    if (!m_busy) {
        const QColor logo = browserColour(m_name);
        if (logo.isValid()) {
            p.setPen(Qt::NoPen);
            p.setBrush(logo);
            p.drawEllipse(box);
            p.setPen(Qt::white);
            p.setFont(AppTheme::body(11, 700));
            p.drawText(box, Qt::AlignCenter, m_name.left(1));
        } else {
            p.setPen(cards::inkColor(this, Ink::Accent));
            p.setFont(AppTheme::iconFont(18));
            p.drawText(box, Qt::AlignCenter, AppTheme::iconGlyph(QStringLiteral("public")));
        }
    }
    p.setFont(AppTheme::body(14, 600));
    p.setPen(cards::inkColor(this, Ink::OnSurface));
    const QFontMetrics fm(p.font());
    // For a QRectF, right() is x plus width, here 30, so the name starts at 38.
    const qreal x = box.right() + 8;
    p.drawText(QRectF(x, 0, fm.horizontalAdvance(m_name) + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
               m_name);
    p.setPen(cards::inkColor(this, Ink::Muted));
    p.setFont(AppTheme::iconFont(14));
    p.drawText(QRectF(x + fm.horizontalAdvance(m_name) + 6, 0, 14, height()), Qt::AlignCenter,
               AppTheme::iconGlyph(QStringLiteral("open_in_new")));
}

// ---- Strip ----

ExtensionSetup::ExtensionSetup(EngineClient *client, ProcessStarter starter, QWidget *parent)
    : QWidget(parent), m_client(client), m_starter(starter ? std::move(starter) : systemProcessStarter())
{
    // An empty starter has been replaced by the system's by now, so add() can call m_starter
    // without testing it.
    setObjectName(QStringLiteral("extensionSetup"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    m_gap = new QWidget;
    m_gap->setFixedHeight(8);
    v->addWidget(m_gap);
    m_chipBox = new QWidget;
    new cards::FlowLayout(m_chipBox, 8, 8);
    v->addWidget(m_chipBox);
    m_line = new Text(QString(), 13, 400, Ink::Muted);
    m_line->setObjectName(QStringLiteral("extensionLine"));
    m_line->setLineHeight(1.4);
    v->addWidget(m_line);
    m_retry =
        new ActionButton(QStringLiteral("Try again"), QStringLiteral("refresh"), ActionButton::Style::Text,
                         [this] { runInBackground(load(), QStringLiteral("internet")); });
    m_retry->setObjectName(QStringLiteral("extensionRetry"));
    m_retry->setCompact(true);
    v->addWidget(m_retry, 0, Qt::AlignLeft);
    // Nothing is loaded yet, so this leaves only the gap showing.
    sync();
}

void ExtensionSetup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show loads; showing the strip again keeps what it has.
    if (!m_started) {
        m_started = true;
        runInBackground(load(), QStringLiteral("internet"));
    }
}

QList<BrowserChip *> ExtensionSetup::chips() const
{
    QList<BrowserChip *> out;
    for (BrowserChip *c : m_chipBox->findChildren<BrowserChip *>())
        if (livesIn(c, this))
            out << c;
    return out;
}

QString ExtensionSetup::lineText() const
{
    // isHidden() looks at the line's own flag, set by sync(), so the text is also reported while
    // the window is not on screen.
    return m_line->isHidden() ? QString() : m_line->text();
}

void ExtensionSetup::sync()
{
    // m_browsers stays unset until the first load ends, which is different from an empty list:
    // unset shows the gap, empty shows a line of text.
    const bool chipsShown = m_browsers && m_available && !m_browsers->isEmpty();
    m_gap->setVisible(!m_browsers);
    m_chipBox->setVisible(chipsShown);
    m_retry->setVisible(m_failed);
    m_retry->setEnabled(!m_loading);
    if (m_failed)
        // A failed check says nothing about which browsers are installed.
        m_line->setText(QStringLiteral("Vantel couldn't check which browsers are on this computer."));
    else if (m_browsers && !chipsShown)
        m_line->setText(
            m_available ? QStringLiteral("Vantel works with Chrome, Edge, Brave and Firefox. None of them is "
                                         "installed.")
                        : QStringLiteral("The browser extension is missing from this installation. Reinstall "
                                         "Vantel."));
    // After a failed reload the chips of an earlier list stay, and the failure line appears along
    // with them.
    m_line->setVisible(m_failed || (m_browsers && !chipsShown));

    // Chips are rebuilt only when the list differs from the one they were made for, so a sync()
    // for a busy change keeps the existing chips. m_chipsFor starts empty and chipsShown needs a
    // non-empty list, so the first list always builds.
    if (chipsShown && m_chipsFor != *m_browsers) {
        m_chipsFor = *m_browsers;
        QLayout *flow = m_chipBox->layout();
        // takeAt() hands the item over to the caller, and deleting a widget's item does not delete
        // the widget, so each is disposed of separately.
        while (QLayoutItem *item = flow->takeAt(0)) {
            if (QWidget *w = item->widget())
                dropWidget(w);
            delete item;
        }
        for (const QJsonObject &b : *m_browsers) {
            auto *chip = new BrowserChip(b.value(QStringLiteral("name")).toString());
            // The browser is captured by value, since a later load() may replace m_browsers while
            // the chip still exists.
            connect(chip, &QAbstractButton::clicked, this, [this, b] {
                if (!m_busyBrowser)
                    runInBackground(add(b), QStringLiteral("internet"));
            });
            flow->addWidget(chip);
        }
    }
    // Runs on every sync(): the chip whose name matches m_busyBrowser spins, and all chips are
    // disabled until that set-up ends.
    for (BrowserChip *chip : m_chipBox->findChildren<BrowserChip *>()) {
        chip->setBusy(m_busyBrowser && *m_busyBrowser == chip->name());
        chip->setEnabled(!m_busyBrowser);
    }
}

QCoro::Task<> ExtensionSetup::load()
{
    // One load at a time; a second call returns at once and does not emit loaded().
    if (m_loading)
        co_return;
    QPointer<ExtensionSetup> self(this);
    m_loading = true;
    sync();
    bool failed = false;
    QJsonObject answer;
    try {
        co_await cards::needClient(m_client);
        answer = co_await m_client->extensionSetup();
    } catch (const EngineException &) {
        failed = true;
    }
    // The strip may have been destroyed during the wait, and then its members must not be written.
    if (!self)
        co_return;
    m_loading = false;
    m_failed = failed;
    if (!failed) {
        bool anyStore = false;
        for (const QString &name : supportedBrowsers())
            anyStore = anyStore || !storePage(name).isEmpty();
        // One store page is enough, because add() opens it without asking the engine to prepare
        // anything. Comparing with QJsonValue(true) means a missing key, 1 or "true" does not
        // count as available.
        m_available = answer.value(QStringLiteral("available")) == QJsonValue(true) || anyStore;
        QList<QJsonObject> installed;
        for (const QJsonValue &v : answer.value(QStringLiteral("browsers")).toArray()) {
            // An entry that is not an object becomes an empty one and drops out. With Chrome
            // installed true, Edge installed false and a stray 7, only Chrome is kept.
            const QJsonObject b = v.toObject();
            if (b.value(QStringLiteral("installed")) == QJsonValue(true))
                installed << b;
        }
        m_browsers = installed;
    } else if (!m_browsers) {
        // A failure before any answer sets an empty list, which removes the gap and leaves the
        // failure line with its button. A later failure keeps the old list.
        m_browsers = QList<QJsonObject>{};
    }
    sync();
    emit loaded();
}

// The browser is taken by value so that it lives in the coroutine's frame across the waits.
QCoro::Task<> ExtensionSetup::add(QJsonObject browser)
{
    if (m_busyBrowser)
        co_return;
    QPointer<ExtensionSetup> self(this);
    const QString name = browser.value(QStringLiteral("name")).toString();
    // The page to open comes from our own table, never from the engine's answer.
    const QString store = storePage(name);
    // This route never sets m_busyBrowser, so no spinner shows and the other chips stay enabled.
    if (!store.isEmpty()) {
        const QString exe = browser.value(QStringLiteral("exe")).toString();
        // Only an absolute path to an existing program is started, directly and without a shell; anything
        // else opens the page in the default browser.
        const bool started = startableBrowser(exe) && m_starter(exe, {store});
        if (!started) {
            QCoro::Task<bool> opening = openUrl(store);
            co_await std::move(opening);
        }
        if (self)
            toast(this, addedToast(name), ToastKind::Success);
        co_return;
    }

    // Set before the first wait, so a second click cannot start another set-up. It stays set while
    // the steps dialog is open.
    m_busyBrowser = name;
    sync();
    const cards::ToastTarget toasts(this);
    try {
        co_await cards::needClient(m_client);
        QCoro::Task<QString> call = m_client->startExtensionSetup(name);
        const QString path = co_await std::move(call);
        // The path is on the clipboard before the dialog appears, ready for the steps to use.
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(path);
        if (self) {
            // The dialog belongs to the window, which may delete it during the wait, hence the
            // QPointer. If it survives, it must be deleted here, or it would stay until the window
            // goes.
            QPointer<SetupStepsDialog> dialog = new SetupStepsDialog(window(), name, path);
            co_await cards::waitForDialog(dialog);
            if (dialog)
                dialog->deleteLater();
        }
    } catch (const EngineException &e) {
        if (self)
            toast(this, e.message(), ToastKind::Error);
    }
    if (!self)
        co_return;
    // Reached after the dialog closes and after an engine error alike, so the chips become usable
    // again either way.
    m_busyBrowser.reset();
    sync();
}

// ---- Steps dialog ----

namespace {
// A numbered circle in the brand colour.
class StepNumber : public QWidget
{
public:
    explicit StepNumber(int number) : m_number(number) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ShieldColors::of(this).brand);
        p.drawEllipse(rect());
        p.setPen(Qt::white);
        p.setFont(AppTheme::body(12, 700));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// The path's box: the glass colour, rounded.
class PathBox : public QWidget
{
public:
    explicit PathBox(QWidget *child)
    {
        // Adding the child to this layout makes the box its parent, and so its owner.
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(12, 10, 12, 10);
        v->addWidget(child);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(shape, ShieldColors::of(this).glass);
    }
};
} // namespace

SetupStepsDialog::SetupStepsDialog(QWidget *parent, const QString &browser, const QString &path)
    : QDialog(parent), m_steps(setupSteps(browser)), m_note(setupNote(browser))
{
    setObjectName(QStringLiteral("setupStepsDialog"));
    const QString title = QStringLiteral("Add Vantel to %1").arg(browser);
    setWindowTitle(title);
    setModal(true);
    // A dialog is a window of its own and does not take over its parent's palette by itself.
    if (parent)
        setPalette(parent->palette());
    // 460 for the content plus the side margins of 24 each, 508 in all.
    setFixedWidth(460 + 48);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(0);
    auto *heading = new Text(title, 18, 700);
    heading->setFont(AppTheme::brand(18, 700));
    heading->setObjectName(QStringLiteral("stepsTitle"));
    column->addWidget(heading);
    column->addSpacing(16);
    for (int i = 0; i < m_steps.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        // Steps count from 1 on screen. Top alignment keeps the circle beside the first line when
        // a step wraps.
        row->addWidget(new StepNumber(i + 1), 0, Qt::AlignTop);
        auto *text = new Text(m_steps.at(i), 14);
        text->setObjectName(QStringLiteral("stepText"));
        text->setLineHeight(1.4);
        row->addWidget(text, 1);
        column->addLayout(row);
        column->addSpacing(12);
    }
    auto *pathText = new cards::SelectableText(path, 12.5, Ink::Accent);
    pathText->setObjectName(QStringLiteral("stepsPath"));
    column->addWidget(new PathBox(pathText));
    column->addSpacing(12);
    auto *note = new Text(m_note, 12.5, 400, Ink::Muted);
    note->setObjectName(QStringLiteral("stepsNote"));
    note->setLineHeight(1.4);
    column->addWidget(note);
    column->addSpacing(18);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // The button holds its own copy of the path, since it can be pressed long after the
    // constructor has returned.
    m_copy = new ActionButton(QStringLiteral("Copy again"), QStringLiteral("content_copy"),
                              ActionButton::Style::Text, [path] {
                                  if (QClipboard *clipboard = QGuiApplication::clipboard())
                                      clipboard->setText(path);
                              });
    m_copy->setObjectName(QStringLiteral("stepsCopy"));
    // accept() closes the dialog, which is what add() is waiting for.
    m_done = new ActionButton(QStringLiteral("Done"), QString(), ActionButton::Style::Filled,
                              [this] { accept(); });
    m_done->setObjectName(QStringLiteral("stepsDone"));
    buttons->addWidget(m_copy);
    buttons->addWidget(m_done);
    column->addLayout(buttons);
}

} // namespace vantel::internet
