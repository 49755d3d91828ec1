/*
 * Turns a plain dialog into a frameless card through an event filter, so the dialog's own class
 * needs no change. dressDialog screens the dialog, swaps its window flags and hangs a Dress on it;
 * from then on the dialog's Paint, Resize, Show and Hide events and the window's Resize and Move
 * events drive the drawing, the centring and the dimming layer. The Dress belongs to the dialog
 * and the Shade to the window, so either can go first and they hold each other through QPointers.
 * dialogShade finds the layer by its object name.
 */
#include "kit/page/dialog_dress.h"

#include "kit/page/barrier_dialog.h"

#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace vantel::cards {

namespace {

constexpr const char *kShadeName = "dialogShade";

// The window behind an open dialog, dimmed; a click on it closes the dialog.
class Shade : public QWidget
{
public:
    Shade(QWidget *window, QDialog *dialog) : QWidget(window), m_dialog(dialog)
    {
        setObjectName(QLatin1String(kShadeName));
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(window->rect());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, int(255 * DialogSurface::kShade)));
    }
    void mousePressEvent(QMouseEvent *) override
    {
        if (m_dialog)
            m_dialog->reject();
    }

private:
    // The window owns the shade, so it can outlast the dialog until its deleteLater runs.
    QPointer<QDialog> m_dialog;
};

// Paints the dialog's card, keeps it centred over its window and the shade in place.
class Dress : public QObject
{
public:
    Dress(QDialog *dialog, QWidget *window)
        : QObject(dialog), m_dialog(dialog), m_window(window), m_dialogObject(dialog), m_windowObject(window)
    {
        dialog->installEventFilter(this);
        if (window)
            window->installEventFilter(this);
    }
    ~Dress() override
    {
        // Covers a dialog destroyed with its shade still up; the pointer is already null if the
        // window took the shade with it.
        if (m_shade)
            m_shade->deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Compared as plain objects: the filter also sees events while either is being destroyed, when it is no
        // longer a dialog or widget.
        if (watched == m_dialogObject) {
            switch (event->type()) {
            case QEvent::Paint: {
                QPainter p(m_dialog);
                p.setRenderHint(QPainter::Antialiasing);
                // The filter runs before the dialog's own paintEvent and lets the event through,
                // so the card lies beneath whatever the dialog draws.
                DialogSurface::paintSurface(p, QRectF(m_dialog->rect()), m_dialog);
                break;
            }
            case QEvent::Resize: {
                DialogSurface::roundToCard(m_dialog);
                centre();
                break;
            }
            case QEvent::Show:
                // A repeated Show finds the shade in place and adds no second one.
                if (m_window && !m_shade) {
                    m_shade = new Shade(m_window, m_dialog);
                    m_shade->show();
                    m_shade->raise();
                }
                centre();
                break;
            case QEvent::Hide:
                if (m_shade)
                    m_shade->deleteLater();
                // Cleared at once, since deletion comes later and a Show before then must build a
                // new shade.
                m_shade = nullptr;
                break;
            default:
                break;
            }
        } else if (watched == m_windowObject && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
            if (m_shade)
                m_shade->setGeometry(m_window->rect());
            centre();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void centre()
    {
        if (!m_window || !m_dialog)
            return;
        // For a 1000 x 700 window the centre is (499, 349); a 400 x 300 dialog then goes to (299,
        // 199) from the window's corner.
        const QPoint middle = m_window->mapToGlobal(m_window->rect().center());
        m_dialog->move(middle - QPoint(m_dialog->width() / 2, m_dialog->height() / 2));
    }

    QPointer<QDialog> m_dialog;
    QPointer<QWidget> m_window;
    // Only compared, never dereferenced: these keep the address after the QPointers turn null.
    const QObject *m_dialogObject;
    const QObject *m_windowObject;
    QPointer<Shade> m_shade;
};

} // namespace

void dressDialog(QDialog *dialog)
{
    if (!dialog || dialog->property("vantelDressed").toBool())
        return;
    if (qobject_cast<BarrierDialog *>(dialog) || qobject_cast<QFileDialog *>(dialog) ||
        dialog->windowFlags().testFlag(Qt::FramelessWindowHint))
        return;
    dialog->setProperty("vantelDressed", true);
    QWidget *window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const bool modal = dialog->isModal();
    // Changing the flags hides a visible widget, so dressing has to come before the dialog is
    // opened.
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setModal(modal);
    new Dress(dialog, window);
}

QWidget *dialogShade(const QWidget *window)
{
    return window ? window->findChild<QWidget *>(QLatin1String(kShadeName), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace vantel::cards
