/*
 * An application-wide event filter turns key and pointer input into one flag that decides whether
 * focus rings show. Beside it, each focus change stores a snapshot per window: the control that
 * took focus, its marked ancestors and the controls around it. A zero-delay timer then checks
 * whether the previous control is hidden, disabled or gone, and if so recover() uses the old
 * snapshot to pick a neighbour. Nothing is tracked until startFollowingFocus() has run with an
 * application object in place.
 */
#include "kit/widgets/focus_visible.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace vantel::kit {

namespace {

constexpr const char *kBlockProperty = "vantelFocusBlock";
// A control past this many gets index -1, so recovery for it begins at the first remembered
// control.
constexpr int kMostRemembered = 400;

bool isBlock(const QWidget *w)
{
    return w->property(kBlockProperty).toBool();
}

// Widgets that take focus by click alone are left out, and so are those with a focus proxy, since
// the proxy is the one that really holds focus.
bool takesFocus(const QWidget *w)
{
    return w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// What was known about the control that held focus in one window.
struct Snapshot
{
    // Guarded pointers turn null when a widget is deleted, so a snapshot may outlive what it
    // describes.
    QPointer<QWidget> widget;
    QList<QPointer<QWidget>> blocks;   // its marked ancestors, nearest first
    QList<QPointer<QWidget>> controls; // the focusable controls of its outermost block, in tab order
    // Stays -1 when there is no marked block or the control is not in the list, for example
    // because it takes focus by click only.
    int index = -1;                    // its place among them
};

// The focusable descendants of a block in tab order.
QList<QWidget *> controlsOf(QWidget *block)
{
    QList<QWidget *> out;
    QWidget *w = block->nextInFocusChain();
    int guard = 0;
    // The focus chain is a ring through the whole window, so the walk ends on coming back to the
    // block; the guard bounds it if that never happens.
    while (w && w != block && guard++ < 4000 && out.size() < kMostRemembered) {
        if (block->isAncestorOf(w) && takesFocus(w))
            out.append(w);
        w = w->nextInFocusChain();
    }
    return out;
}

class FocusFollower : public QObject
{
public:
    static FocusFollower &instance()
    {
        static auto *follower = new FocusFollower;
        return *follower;
    }

    bool keyboard = false;

    void setKeyboard(bool on)
    {
        if (on == keyboard)
            return;
        // Only the focused widget can show a ring, so it alone needs a repaint.
        keyboard = on;
        if (QWidget *w = QApplication::focusWidget())
            w->update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Left || key == Qt::Key_Right ||
                key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End ||
                key == Qt::Key_PageUp || key == Qt::Key_PageDown)
                setKeyboard(true);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            setKeyboard(false);
            break;
        default:
            break;
        }
        // The filter only watches: the base class returns false, and the event goes on to its
        // receiver.
        return QObject::eventFilter(watched, event);
    }

public:
    void start()
    {
        // Without an application object m_started stays false, so a later call can still succeed.
        if (m_started || !qApp)
            return;
        m_started = true;
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, &FocusFollower::focusChanged);
    }

private:
    void focusChanged(QWidget *, QWidget *now)
    {
        QWidget *window = now ? now->window() : m_lastWindow.data();
        if (!window)
            return;
        // Copied before the insert below replaces the entry. When focus goes to nothing the entry
        // is kept, so the next change in this window is still judged against the last control.
        const Snapshot before = m_snapshots.value(window);
        if (now) {
            m_lastWindow = window;
            // Connected once per window. The key is a raw pointer, so the entry must go with the
            // window or a new window at the same address would inherit it.
            if (!m_snapshots.contains(window))
                connect(window, &QObject::destroyed, this, [this, window] { m_snapshots.remove(window); });
            m_snapshots.insert(window, snapshotOf(now));
        }
        if (!before.widget && before.blocks.isEmpty())
            return;
        // Judged once the change has settled: a widget being deleted is gone by then.
        QPointer<QWidget> landed(now);
        QPointer<QWidget> in(window);
        // hadTarget tells apart two cases in which landed is null: focus went nowhere, or its new
        // holder was deleted in the meantime.
        QTimer::singleShot(0, this, [this, before, landed, in, hadTarget = now != nullptr] {
            if (!in)
                return;
            if (hadTarget && !landed)
                return;
            if (QApplication::focusWidget() != landed.data() && !(hadTarget == false && !QApplication::focusWidget()))
                return; // focus moved on since: someone chose where it goes
            if (before.widget && before.widget->isVisible() && before.widget->isEnabled())
                return; // the user moved focus; the old control is still there
            recover(before, landed);
        });
    }

    Snapshot snapshotOf(QWidget *w) const
    {
        Snapshot s;
        s.widget = w;
        // The walk starts at the parent and stops below the window, so neither the control itself
        // nor the window counts as a block.
        for (QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
            if (isBlock(p))
                s.blocks.append(p);
        if (!s.blocks.isEmpty()) {
            // The outermost block's list covers the inner blocks too; recover() narrows it with
            // isAncestorOf().
            const QList<QWidget *> controls = controlsOf(s.blocks.last());
            for (QWidget *c : controls)
                s.controls.append(c);
            s.index = int(controls.indexOf(w));
        }
        return s;
    }

    void recover(const Snapshot &before, QWidget *landed)
    {
        // Goes from the nearest block outwards, past those that are gone, hidden or without a
        // usable control.
        for (const QPointer<QWidget> &block : before.blocks) {
            if (!block || !block->isVisible())
                continue;
            if (landed && block->isAncestorOf(landed))
                return; // already in the same block
            // With index 2 of 5 controls the order is 3, 4, then 1, 0. Each candidate must still
            // be alive, in this block and able to take focus.
            QWidget *choice = nullptr;
            // The nearest remembered neighbour after the old place, else before it.
            for (int i = before.index + 1; i < before.controls.size() && !choice; ++i)
                if (QWidget *c = before.controls.at(i); c && block->isAncestorOf(c) && takesFocus(c))
                    choice = c;
            for (int i = std::min(before.index, int(before.controls.size())) - 1; i >= 0 && !choice; --i)
                if (QWidget *c = before.controls.at(i); c && block->isAncestorOf(c) && takesFocus(c))
                    choice = c;
            if (!choice) {
                // The block was filled anew (a reload): its first control.
                const QList<QWidget *> now = controlsOf(block);
                if (!now.isEmpty())
                    choice = now.first();
            }
            if (choice) {
                // This comes back through focusChanged(), whose own check then finds focus already
                // in the block or the previous control still usable, and stops.
                choice->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }

    bool m_started = false;
    QPointer<QWidget> m_lastWindow;
    QHash<QWidget *, Snapshot> m_snapshots;
};

} // namespace

void startFollowingFocus()
{
    FocusFollower::instance().start();
}

bool keyboardFocusMode()
{
    return FocusFollower::instance().keyboard;
}

bool showsFocusRing(const QWidget *widget)
{
    return widget && widget->hasFocus() && keyboardFocusMode();
}

void markFocusBlock(QWidget *widget)
{
    // The mark is read when a snapshot is taken, so it counts from the next focus change on.
    if (widget)
        widget->setProperty(kBlockProperty, true);
}

void setKeyboardFocusModeForTests(bool keyboard)
{
    FocusFollower::instance().setKeyboard(keyboard);
}

} // namespace vantel::kit
