#pragma once
// The Cleanup page: one scrolling column with a line of introduction, the junk cleaner, the big and duplicate
// files card and the uninstaller. Opened with a focus ("uninstall", or any other text for the file finder) it
// scrolls that card into view once, after its first frame.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace vantel {

class FileFinderCard;
class StatusController;
class UninstallerCard;

class CleanupPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kScrollMs = 500;

    CleanupPage(StatusController *controller, std::optional<QString> focus, QWidget *parent = nullptr);
    ~CleanupPage() override;

    std::optional<QString> focus() const { return m_focus; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *junkSlot() const { return m_junk; }
    FileFinderCard *finderCard() const { return m_finder; }
    UninstallerCard *uninstallerCard() const { return m_uninstaller; }
    // The card the focus names, none without a focus.
    QWidget *focusCard() const;
    // The scroll to the focused card ran (or was judged unneeded) once.
    bool scrolled() const { return m_scrolled; }
    QVariantAnimation *scrollAnimation() const { return m_animation; }

signals:
    // The scroll to the focused card ended (at once when there was nothing to animate).
    void scrolledToFocus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scrollToFocus();
    // Where the scroll bar must stand for the focused card's top to be at the top of the view (clamped).
    int focusTarget() const;

    std::optional<QString> m_focus;
    QScrollArea *m_scroll;
    QWidget *m_junk;
    FileFinderCard *m_finder;
    UninstallerCard *m_uninstaller;
    QVariantAnimation *m_animation = nullptr;
    bool m_waitingForFrame = false;
    bool m_scrolled = false;
};

} // namespace vantel
