/*
 * Builds the About and Help dialogs and waits for them to end. aboutCard() and helpCard() each
 * make a header and a list of sections, DialogCard stacks these in one scrolling column, and
 * openAbout() or openHelp() puts the card in a BarrierDialog. showAbout() and showHelp() go
 * through the same open functions, then use show() to wait and to delete the dialog afterwards.
 * The texts are read once, while the card is built, so an open dialog does not follow later
 * changes.
 */
#include "features/about/about_dialogs.h"

#include "core/crash_log.h"
#include "core/platform/open_links.h"
#include "core/product.h"
#include "kit/page/barrier_dialog.h"
#include "kit/page/card_kit.h"
#include "kit/page/chip.h"
#include "kit/page/dialog_wait.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/brand_marks.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/vantel_toast.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;

namespace {

constexpr int kCardWidth = 600;
// Written by hand and shown twice in the About card, in the version pill and in the "App" tile.
// The engine's version is separate and comes from the caller.
const QString kAppVersion = QStringLiteral("1.0.0");

void openSite(const QString &url)
{
    // The address is a parameter, not a capture: a coroutine copies its parameters into its own
    // frame, while captures stay in the lambda object, which is gone at the end of this statement
    // even if the task is still waiting.
    runInBackground([](QString address) -> QCoro::Task<> { co_await openUrl(address); }(url), QStringLiteral("links"));
}

QString sitePage(const QString &base, const QString &path)
{
    QString site = base;
    // Drops every trailing slash, so that a base ending in "/" joined with "/terms/" does not get
    // a double slash. The path must bring its own leading slash, since none is added here.
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + path;
}

// The header band: lightly tinted with the brand and accent colours.
class HeaderBand : public QWidget
{
public:
    HeaderBand() { setObjectName(QStringLiteral("dialogHeader")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Colours are looked up at each paint and not stored, so a repaint uses whatever
        // ShieldColors::of() gives at that time.
        const ShieldColors &c = ShieldColors::of(this);
        QLinearGradient wash(rect().topLeft(), rect().bottomRight());
        wash.setColorAt(0, kit::faded(c.brand, 0.12));
        wash.setColorAt(1, kit::faded(c.accent, 0.08));
        p.fillRect(rect(), wash);
    }
};

// The card both dialogs share: a rounded glass card whose one scroll area holds the header band (with the close
// button) and the body.
class DialogCard : public cards::DialogSurface
{
public:
    // Expects newly made widgets without a parent: adding them to the layouts gives them one, and
    // they are then deleted with the card's widget tree. Sections appear from top to bottom in
    // list order.
    DialogCard(QWidget *header, QList<QWidget *> sections)
    {
        setObjectName(QStringLiteral("dialogCard"));
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *band = new HeaderBand;
        auto *bandRow = new QHBoxLayout(band);
        bandRow->setContentsMargins(24, 22, 14, 20);
        bandRow->addWidget(header, 1);
        // The window is looked up at the click because the card is built before the dialog that
        // will hold it. Should the window not be a QDialog, the click does nothing.
        auto *close = new ActionButton(QString(), QStringLiteral("close"), ActionButton::Style::Text, [this] {
            if (auto *dialog = qobject_cast<QDialog *>(window()))
                dialog->reject();
        });
        close->setObjectName(QStringLiteral("dialogClose"));
        // The button has an icon but no label, so the tooltip and the accessible name are what
        // tell people, and screen readers, its purpose.
        close->setToolTip(QStringLiteral("Close"));
        close->setAccessibleName(QStringLiteral("Close"));
        bandRow->addWidget(close, 0, Qt::AlignTop);
        column->addWidget(band);
        auto *body = new QVBoxLayout;
        body->setContentsMargins(24, 18, 24, 24);
        body->setSpacing(18);
        for (QWidget *section : sections)
            body->addWidget(section);
        column->addLayout(body);
        setScrollingContent(content);
    }
};

// A labelled tile: the icon in the accent colour, the label in small spaced capitals and the value on one line.
QWidget *fact(const QString &icon, const QString &label, const QString &value)
{
    // Made without a parent; the caller must add the tile to a layout, which then takes care of
    // its ownership.
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("fact"));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(new cards::Glyph(icon, 22, Ink::Accent));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *caption = new Text(label.toUpper(), 10.5, 700, Ink::Muted);
    // Letter spacing belongs to the font, and font() gives no way to change it in place, so a copy
    // is altered and set back. With AbsoluteSpacing the 1.2 is in pixels, not a percentage.
    QFont f = caption->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    caption->setFont(f);
    auto *shown = new Text(QString(), 14, 600);
    shown->setOneLine();
    shown->setTextAndTip(value);
    // The object name follows the label: "Engine" shows as "ENGINE" and is named
    // "factValue_engine". Rewording a label therefore also changes the name by which the value can
    // be found.
    shown->setObjectName(QStringLiteral("factValue_") + label.toLower());
    texts->addWidget(caption);
    texts->addWidget(shown);
    row->addLayout(texts, 1);
    return tile;
}

// Makes a button without a parent, to be placed in a layout by the caller. Its object name comes
// from the label, so "Privacy" becomes "link_privacy".
ActionButton *link(const QString &icon, const QString &label, std::function<void()> action)
{
    auto *button = new ActionButton(label, icon, ActionButton::Style::Tonal, std::move(action));
    button->setInk(Ink::Accent);
    button->setObjectName(QStringLiteral("link_") + label.toLower());
    return button;
}

// Shows the text as given, without the upper-casing that fact() does, so callers pass capitals
// themselves.
QWidget *captionText(const QString &text)
{
    auto *caption = new Text(text, 11, 700, Ink::Muted);
    QFont f = caption->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    caption->setFont(f);
    return caption;
}

// A panel on the subtle role.
class SoftPanel : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Smooths the rounded corners. The area outside the path is left unpainted, so what lies
        // behind the panel shows there.
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 16, 16);
        p.fillPath(shape, ShieldColors::of(this).subtle);
    }
};

// Here version is the engine's, not the app's. The finished card has no parent yet; openAbout()
// passes it straight to the dialog.
QWidget *aboutCard(const std::optional<QString> &version)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    row->addWidget(new BrandTile(72), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    // The alignment keeps the wordmark at its preferred width; without it the layout would stretch
    // it across the column. The pill below is held the same way.
    texts->addWidget(new Wordmark(1.3), 0, Qt::AlignLeft);
    texts->addWidget(new Text(QStringLiteral("Quiet protection for your devices"), 13.5, 400, Ink::Muted));
    auto *pill = new cards::Chip(QStringLiteral("Version ") + kAppVersion, Ink::Brand, QString(),
                                 cards::ChipLook{12, 700, 12, 5, 0, 0.16});
    pill->setObjectName(QStringLiteral("versionPill"));
    texts->addWidget(pill, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);

    // The order in which sections are added is their order on screen: facts, features, threat
    // data, then the footer.
    QList<QWidget *> sections;
    auto *facts = new QWidget;
    auto *factRow = new QHBoxLayout(facts);
    factRow->setContentsMargins(0, 0, 0, 0);
    factRow->setSpacing(10);
    // Equal stretch shares the row evenly among the three tiles, so a long engine version does not
    // claim a larger share.
    factRow->addWidget(fact(QStringLiteral("apps"), QStringLiteral("App"), kAppVersion), 1);
    // "Not running" stands in for a missing version only; an empty string counts as a value and is
    // shown as it is.
    factRow->addWidget(fact(QStringLiteral("memory"), QStringLiteral("Engine"), version.value_or(QStringLiteral("Not running"))), 1);
    factRow->addWidget(fact(QStringLiteral("computer"), QStringLiteral("System"), QStringLiteral("macOS")), 1);
    sections << facts;

    auto *features = new QWidget;
    auto *featureColumn = new QVBoxLayout(features);
    featureColumn->setContentsMargins(0, 0, 0, 0);
    featureColumn->setSpacing(10);
    featureColumn->addWidget(captionText(QStringLiteral("WHAT PROTECTS YOU")));
    auto *chips = new QWidget;
    auto *flow = new cards::FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Each pair is an icon name and a label. A new feature needs just another pair, because the
    // loop below builds the chips from this list.
    const QList<QPair<QString, QString>> list{{QStringLiteral("bolt"), QStringLiteral("Real-time protection")},
                                              {QStringLiteral("lock"), QStringLiteral("Ransomware shield")},
                                              {QStringLiteral("public"), QStringLiteral("Web protection")},
                                              {QStringLiteral("wifi"), QStringLiteral("Wi-Fi and home network")},
                                              {QStringLiteral("fingerprint"), QStringLiteral("Privacy guard")},
                                              {QStringLiteral("rocket_launch"), QStringLiteral("Mac speed-up")}};
    for (const auto &[icon, label] : list) {
        auto *chip = new cards::Chip(label, Ink::Brand, icon, cards::ChipLook{12.5, 600, 12, 6, 15, 0.10});
        // All chips share one object name, so a search by name must use findChildren() to get the
        // whole set.
        chip->setObjectName(QStringLiteral("featureChip"));
        flow->addWidget(chip);
    }
    featureColumn->addWidget(chips);
    sections << features;

    auto *intel = new SoftPanel;
    auto *intelRow = new QHBoxLayout(intel);
    intelRow->setContentsMargins(16, 14, 16, 14);
    intelRow->setSpacing(12);
    intelRow->addWidget(new cards::Glyph(QStringLiteral("hub"), 24, Ink::Accent), 0, Qt::AlignTop);
    auto *intelTexts = new QVBoxLayout;
    intelTexts->setSpacing(4);
    intelTexts->addWidget(new Text(QStringLiteral("Threat intelligence"), 14, 700));
    // The list of sources is fixed text and is not asked of the engine, so it has to be edited
    // here when the sources change.
    auto *credit = new Text(QStringLiteral("Vantel's own engine, with open threat data from YARA-Forge, abuse.ch "
                                           "(MalwareBazaar, ThreatFox, URLhaus), OpenPhish, Feodo Tracker, Tranco and "
                                           "Have I Been Pwned."),
                            13, 400, Ink::Muted);
    credit->setLineHeight(1.4);
    intelTexts->addWidget(credit);
    intelRow->addLayout(intelTexts, 1);
    sections << intel;

    auto *footer = new QWidget;
    auto *footRow = new QHBoxLayout(footer);
    footRow->setContentsMargins(0, 0, 0, 0);
    footRow->setSpacing(8);
    auto *credits = new QVBoxLayout;
    credits->setSpacing(2);
    credits->addWidget(new Text(product::makerLine(), 12.5, 600));
    // The year is taken from the computer's date when the card is built.
    credits->addWidget(new Text(QStringLiteral("© ") + QString::number(QDate::currentDate().year()) +
                                    QStringLiteral(" Korvane. All rights reserved."),
                                11.5, 400, Ink::Muted));
    footRow->addLayout(credits, 1);
    // Captured by value in the handlers below, because the buttons live on after this function and
    // its locals have ended.
    const QString site = product::siteUrl();
    footRow->addWidget(link(QStringLiteral("public"), QStringLiteral("Website"), [site] { openSite(site); }));
    footRow->addWidget(link(QStringLiteral("privacy_tip"), QStringLiteral("Privacy"),
                            [site] { openSite(sitePage(site, QStringLiteral("/privacy/"))); }));
    // Terms are built on the company address and Privacy on the product's, so a build that changes
    // one address macro moves only the pages under it.
    const QString company = product::companyUrl();
    footRow->addWidget(link(QStringLiteral("gavel"), QStringLiteral("Terms"),
                            [company] { openSite(sitePage(company, QStringLiteral("/terms/"))); }));
    sections << footer;
    return new DialogCard(header, sections);
}

// Takes no input: the questions are fixed below and the contact details come from the product
// functions.
QWidget *helpCard()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto *tile = new cards::IconTile(QStringLiteral("help_outline"), 52, 14, 28);
    tile->setGradient(true);
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new Text(QStringLiteral("Help"), 24, 700);
    // Replaces the font the Text was made with, so size and weight are given again; change 24 and
    // 700 in both places.
    title->setFont(AppTheme::brand(24, 700));
    texts->addWidget(title);
    texts->addWidget(new Text(QStringLiteral("Quick answers, and how to reach us"), 13.5, 400, Ink::Muted));
    row->addLayout(texts, 1);

    QList<QWidget *> sections;
    struct Question
    {
        const char *icon;
        const char *question;
        const char *answer;
    };
    // Plain character data, turned into strings while the entries are built. QLatin1String reads
    // one byte as one character, so the texts must stay within Latin-1; a curly quote saved as
    // UTF-8 would come out as several wrong characters.
    static const Question questions[] = {
        {"radar", "Which scan should I run?",
         "Smart Scan checks the places threats usually land in a few minutes. Run a Full scan after removing a threat, "
         "or once a month."},
        {"inventory_2", "What happens to a quarantined file?",
         "It is encrypted and moved out of reach so it cannot run. Restore it from Quarantine only if you are sure it "
         "is safe."},
        {"shield", "The shield turned amber or red",
         "Amber means something needs attention, such as protection switched off or an old virus database. Red means "
         "a threat needs your action. Use Fix issues on Protection."},
        {"travel_explore", "Protect my browser too",
         "Add the Vantel extension from Internet Security to block dangerous and phishing sites in Chrome, Edge, Brave "
         "and Firefox."}};
    // Entries follow the order of the table and come before the support panel, which is added
    // last.
    for (const Question &q : questions) {
        auto *entry = new QWidget;
        entry->setObjectName(QStringLiteral("helpQuestion"));
        auto *line = new QHBoxLayout(entry);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(14);
        auto *icon = new cards::IconTile(QLatin1String(q.icon), 36, 10, 20);
        icon->setTint(Ink::Brand, 0.12);
        // Keeps the icon level with the question when a long answer makes the entry taller.
        line->addWidget(icon, 0, Qt::AlignTop);
        auto *qa = new QVBoxLayout;
        qa->setSpacing(3);
        qa->addWidget(new Text(QLatin1String(q.question), 14.5, 600));
        auto *answer = new Text(QLatin1String(q.answer), 13, 400, Ink::Muted);
        answer->setLineHeight(1.4);
        qa->addWidget(answer);
        line->addLayout(qa, 1);
        sections << entry;
    }

    auto *support = new SoftPanel;
    support->setObjectName(QStringLiteral("supportPanel"));
    auto *supportRow = new QHBoxLayout(support);
    supportRow->setContentsMargins(16, 14, 16, 14);
    supportRow->setSpacing(12);
    supportRow->addWidget(new cards::Glyph(QStringLiteral("support_agent"), 26, Ink::Accent), 0, Qt::AlignTop);
    auto *supportTexts = new QVBoxLayout;
    supportTexts->setSpacing(4);
    supportTexts->addWidget(new Text(QStringLiteral("Need a hand?"), 14.5, 700));
    // Selectable, so the address can also be copied by hand; the button below takes its text from
    // the same function.
    auto *address = new cards::SelectableText(product::supportEmail(), 13, Ink::Accent);
    address->setObjectName(QStringLiteral("supportAddress"));
    supportTexts->addWidget(address);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *copy = new ActionButton(QStringLiteral("Copy email"), QStringLiteral("content_copy"), ActionButton::Style::Tonal);
    copy->setObjectName(QStringLiteral("copyEmail"));
    // Set after construction because the handler captures the button's own pointer, which has no
    // value yet while the constructor's arguments are evaluated. The toast needs that pointer as
    // the widget it belongs to.
    copy->setOnPressed([copy] {
        QApplication::clipboard()->setText(product::supportEmail());
        VantelToast::showToast(copy, QStringLiteral("Support email copied."), ToastKind::Info);
    });
    const QString site = product::siteUrl();
    auto *centre = new ActionButton(QStringLiteral("Help centre"), QStringLiteral("open_in_new"), ActionButton::Style::Tonal,
                                    [site] { openSite(site); });
    centre->setObjectName(QStringLiteral("helpCentre"));
    buttons->addWidget(copy);
    buttons->addWidget(centre);
    // Takes up the spare width, so both buttons keep their size at the left.
    buttons->addStretch(1);
    supportTexts->addSpacing(6);
    supportTexts->addLayout(buttons);
    supportRow->addLayout(supportTexts, 1);
    sections << support;
    return new DialogCard(header, sections);
}

// Waits for the dialog to end, then disposes of it. The guard turns null if the dialog is
// destroyed during the wait, for example along with its parent, and the second delete is then
// skipped. deleteLater() leaves the deletion to the event loop, so the dialog is not destroyed
// while its own code may still be on the call stack.
QCoro::Task<> show(cards::BarrierDialog *dialog)
{
    QPointer<cards::BarrierDialog> guard(dialog);
    co_await cards::waitForDialog(dialog);
    if (guard)
        guard->deleteLater();
}

} // namespace

// Returns the dialog without waiting for it. Nothing here deletes it after closing; that step is
// in show(), so a direct caller has to see to it.
cards::BarrierDialog *openAbout(QWidget *context, const std::optional<QString> &version)
{
    auto *dialog = new cards::BarrierDialog(context, aboutCard(version), kCardWidth);
    dialog->setObjectName(QStringLiteral("aboutDialog"));
    dialog->setWindowTitle(QStringLiteral("About Vantel"));
    return dialog;
}

// The same contract as openAbout(): the caller gets the dialog at once and decides when it is
// deleted.
cards::BarrierDialog *openHelp(QWidget *context)
{
    auto *dialog = new cards::BarrierDialog(context, helpCard(), kCardWidth);
    dialog->setObjectName(QStringLiteral("helpDialog"));
    dialog->setWindowTitle(QStringLiteral("Help"));
    return dialog;
}

// The version is taken by value, so the coroutine frame holds its own copy whatever happens to the
// caller's. The context is used to build the dialog, before the wait begins, and is not touched
// after it.
QCoro::Task<> showAbout(QWidget *context, std::optional<QString> version)
{
    co_await show(openAbout(context, version));
}

// Completes once the dialog has ended and its deletion is scheduled, so code after the co_await
// should not use the dialog.
QCoro::Task<> showHelp(QWidget *context)
{
    co_await show(openHelp(context));
}

} // namespace vantel
