#pragma once
// The Scan page: choose and start a scan (smart, full, custom path, external drive), follow it, stop it, see
// what it found, eject external drives and see the recent scans. The page keeps no scan of its own: it shows the
// window's scan controller and updates itself in place whenever the controller changes.

#include "core/engine/scan_record.h"
#include "kit/widgets/glass_panel.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace vantel {

class EntranceFade;
class GradientButton;
class RecentScans;
class ScanController;
class ScanProgressPanel;
class TextBlock;
class ThreatTile;

namespace cards {
class IconTile;
class ActionButton;
} // namespace cards

// One card of the scan-type chooser: icon tile and title, description, an optional extra row and its button.
class ScanTypeCard : public GlassPanel
{
    Q_OBJECT
public:
    ScanTypeCard(const QString &icon, const QString &title, const QString &description, GradientButton *button,
                 QWidget *extra = nullptr, QWidget *parent = nullptr);
    GradientButton *button() const { return m_button; }
    QString title() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    QLabel *m_title;
    TextBlock *m_description;
    GradientButton *m_button;
};

// The three chooser cards: three in a row from 760 px of width, else one per row; 14 px apart.
class ScanChooser : public QWidget
{
    Q_OBJECT
public:
    explicit ScanChooser(QList<ScanTypeCard *> cards, QWidget *parent = nullptr);
    static int columnsFor(int width) { return width >= 760 ? 3 : 1; }
    int columns() const { return columnsFor(width()); }
    const QList<ScanTypeCard *> &cards() const { return m_cards; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *) override;
    bool event(QEvent *event) override;

private:
    int arrange(int width, bool apply) const;
    QList<ScanTypeCard *> m_cards;
    QList<EntranceFade *> m_fades;
};

// The "Eject" text button of a drive: busy ("Ejecting…", spinner) while its action runs.
class EjectButton : public QWidget
{
    Q_OBJECT
public:
    EjectButton(std::function<QCoro::Task<>()> eject, QWidget *parent = nullptr);
    cards::ActionButton *button() const { return m_button; }
    bool busy() const;

private:
    QCoro::Task<> press();
    std::function<QCoro::Task<>()> m_eject;
    cards::ActionButton *m_button;
};

// One external drive: its tile, title, usage or warning line, Eject and Scan.
class DriveTile : public GlassPanel
{
    Q_OBJECT
public:
    DriveTile(const QJsonObject &drive, std::function<QCoro::Task<>()> eject, QWidget *parent = nullptr);
    const QJsonObject &drive() const { return m_drive; }
    // The scan action; none disables Scan.
    void setScanAction(std::function<void()> scan);
    QString title() const;
    // The usage or warning line; empty when there is none.
    QString detail() const;
    GradientButton *scanButton() const { return m_scan; }
    EjectButton *ejectButton() const { return m_eject; }
    bool warningShown() const { return m_warning; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    QJsonObject m_drive;
    bool m_warning = false;
    cards::IconTile *m_icon;
    TextBlock *m_title;
    TextBlock *m_detail;
    EjectButton *m_eject;
    GradientButton *m_scan;
};

class ScanPage : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        std::chrono::milliseconds drivePoll{3000};
    };
    // Asks the person for a folder (or a file) with the confirm text given; nothing when they cancel.
    using PathChooser = std::function<std::optional<QString>(QWidget *parent, bool folder, const QString &confirm)>;

    explicit ScanPage(ScanController *controller, QWidget *parent = nullptr);
    ScanPage(ScanController *controller, Options options, QWidget *parent = nullptr);
    ~ScanPage() override;

    // Replaces the folder and file dialogs (tests).
    void setPathChooser(PathChooser chooser) { m_pathChooser = std::move(chooser); }

    // Checks the path field and starts a custom scan of the checked path, or shows why it can't.
    QCoro::Task<> scanCustom();
    void browseFolder();
    void browseFile();
    // Asks the engine for the external drives; a failure keeps the list on show.
    QCoro::Task<> loadDrives();
    QCoro::Task<> eject(QJsonObject drive);

    // The path as it is checked and sent: trimmed, unquoted, "~" expanded and made absolute against the home folder.
    static QString resolvedPath(const QString &text);
    // Why a resolved path can't be scanned, or nothing.
    static std::optional<QString> pathProblem(const QString &path);
    static QString driveTitle(const QJsonObject &drive);
    // The drive's second line: the RAW warning, the usage, or nothing.
    static std::optional<QString> driveDetail(const QJsonObject &drive);
    static QString rawWarning();
    static bool isRaw(const QJsonObject &drive);

    // What the page shows.
    QLineEdit *pathField() const { return m_path; }
    std::optional<QString> pathError() const { return m_pathError; }
    const QList<QJsonObject> &drives() const { return m_drives; }
    QList<DriveTile *> driveTiles() const { return m_driveTiles; }
    bool drivesShown() const;
    ScanChooser *chooser() const { return m_chooser; }
    bool chooserShown() const;
    ScanProgressPanel *progressPanel() const { return m_progress; }
    RecentScans *recentScans() const { return m_recent; }
    bool recentShown() const;
    // The controller's error as shown; empty when none is.
    QString errorText() const;
    QList<ThreatTile *> threatTiles() const { return m_threatTiles; }
    bool threatsShown() const;
    cards::ActionButton *browseButton() const { return m_browse; }
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    // A drive query ended (whether or not its answer was used).
    void drivesLoaded();

protected:
    void changeEvent(QEvent *event) override;

private:
    void sync();
    void syncDrives();
    void syncThreats();
    void setPathError(std::optional<QString> message);
    void restyle();
    void browse(bool folder);
    void pollDrives();
    QWidget *buildChooser();
    QWidget *buildCustomRow();

    QPointer<ScanController> m_controller;
    Options m_options;
    PathChooser m_pathChooser;
    QTimer m_drivePoll;
    int m_driveQueries = 0;
    quint64 m_driveSeq = 0;
    quint64 m_driveApplied = 0;
    QList<QJsonObject> m_drives;
    std::optional<QString> m_pathError;

    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    ScanChooser *m_chooser;
    QList<GradientButton *> m_startButtons;
    QList<std::function<void()>> m_startActions;
    QLineEdit *m_path;
    TextBlock *m_pathErrorText;
    cards::ActionButton *m_browse;
    EntranceFade *m_progressFade = nullptr;
    ScanProgressPanel *m_progress = nullptr;
    QWidget *m_drivesBox;
    QLabel *m_drivesHeading;
    QVBoxLayout *m_driveList;
    QList<DriveTile *> m_driveTiles;
    QWidget *m_errorBox;
    TextBlock *m_error;
    QWidget *m_recentBox;
    RecentScans *m_recent;
    QWidget *m_threatsBox;
    QVBoxLayout *m_threatList;
    QList<ThreatTile *> m_threatTiles;
    QList<Threat> m_shownThreats;
};

} // namespace vantel
