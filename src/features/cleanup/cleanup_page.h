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
class JunkCard;
class StatusController;
class UninstallerCard;

class CleanupPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kScrollMs = 500;
    // How long the view keeps the focused card in place while the page grows round it.
    static constexpr int kPinMs = 3000;

    CleanupPage(StatusController *controller, std::optional<QString> focus, QWidget *parent = nullptr);
    ~CleanupPage() override;

    std::optional<QString> focus() const { return m_focus; }
    QScrollArea *scrollArea() const { return m_scroll; }
    JunkCard *junkCard() const { return m_junk; }
    FileFinderCard *finderCard() const { return m_finder; }
    UninstallerCard *uninstallerCard() const { return m_uninstaller; }
    // The card the focus names, none without a focus.
    QWidget *focusCard() const;
    // The scroll to the focused card ran (or was judged unneeded) once.
    bool scrolled() const { return m_scrolled; }
    QVariantAnimation *scrollAnimation() const { return m_animation; }
    // The view still follows the focused card while the cards above it grow.
    bool pinned() const { return m_pinned; }

signals:
    // The scroll to the focused card ended (at once when there was nothing to animate).
    void scrolledToFocus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void scrollToFocus();
    void restyle();
    // Where the scroll bar must stand for the focused card's top to be at the top of the view (clamped).
    int focusTarget() const;
    void pinWhileGrowing();

    std::optional<QString> m_focus;
    QScrollArea *m_scroll;
    JunkCard *m_junk;
    FileFinderCard *m_finder;
    UninstallerCard *m_uninstaller;
    QVariantAnimation *m_animation = nullptr;
    bool m_waitingForFrame = false;
    bool m_scrolled = false;
    bool m_pinned = false;
};

} // namespace vantel
