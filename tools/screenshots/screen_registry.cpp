/*
 * Turns widgets into PNG files and keeps the list of functions that ask for them. Registrars add
 * their entries to one shared list, and each entry's function receives a Context to work with. The
 * Context starts its engine fixture and its window manager on first request and keeps them for its
 * lifetime, so successive screens share their state. A screen usually puts its content on a stage
 * and hands that to shoot, which shows it, lets events run, saves the picture and deletes the
 * widget.
 */
#include "screen_registry.h"

#include "kit/theme/app_theme.h"
#include "standin_engine.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace screens {

namespace {

// The plain page backdrop that stands behind a screen while it is rendered on its own.
class Stage : public QWidget
{
public:
    explicit Stage(bool dark) : m_dark(dark) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), vantel::AppTheme::data(m_dark).colors.background);
    }

private:
    bool m_dark;
};

// Keeps a window's states without a window.
class InertWindows final : public vantel::host::WindowManager
{
public:
    void setTitleBarHidden(bool) override {}
    void setTitle(const QString &) override {}
    // Size and position changes only update the stored frame; unlike the state changes below, they
    // send no event.
    void setSize(const QSize &size) override { m_frame.setSize(size); }
    void setMinimumSize(const QSize &) override {}
    void setPosition(const QPoint &at) override { m_frame.moveTopLeft(at); }
    QRect frame() const override { return m_frame; }
    void show() override { tell(Event::Show); }
    void hide() override { tell(Event::Hide); }
    void focus() override { tell(Event::Focus); }
    // The flag is set before the event goes out, so a listener that asks isMinimized() sees the
    // new state.
    void minimize() override { m_minimized = true; tell(Event::Minimize); }
    void maximize() override { m_maximized = true; tell(Event::Maximize); }
    void unmaximize() override { m_maximized = false; tell(Event::Unmaximize); }
    void close() override { tell(Event::Close); }
    bool isVisible() const override { return true; }
    bool isMinimized() const override { return m_minimized; }
    bool isMaximized() const override { return m_maximized; }
    bool isFocused() const override { return true; }
    void startDragging() override {}
    void startResizing(Edge) override {}
    // The id handed back is the one stored with the listener: 1 for the first, 2 for the next.
    // Removal does not free an id for reuse.
    int addListener(Listener l) override { m_listeners.emplace_back(m_next, std::move(l)); return m_next++; }
    void removeListener(int id) override
    {
        std::erase_if(m_listeners, [id](const auto &e) { return e.first == id; });
    }

private:
    void tell(Event e)
    {
        // Iterates over a copy so that a listener may add or remove listeners while it is being
        // called. One removed during the round can still receive this event, and one added waits
        // for the next.
        const auto copy = m_listeners;
        for (const auto &[id, l] : copy)
            l(e);
    }
    QRect m_frame{0, 0, 1240, 800};
    bool m_minimized = false;
    bool m_maximized = false;
    int m_next = 1;
    std::vector<std::pair<int, Listener>> m_listeners;
};

} // namespace

vantel::host::WindowManager &Context::windows()
{
    if (!m_windows)
        m_windows = std::make_unique<InertWindows>();
    return *m_windows;
}

struct Context::Engine
{
    testing::EngineFixture fixture;
};

Context::Context(QString outDir, qreal scale) : m_outDir(std::move(outDir)), m_scale(scale) {}

// Defined here, where Engine is a complete type; the unique_ptr to it could not be destroyed from
// the header, which only declares it.
Context::~Context() = default;

vantel::EngineClient &Context::client()
{
    if (!m_engine)
        m_engine = std::make_unique<Engine>();
    return *m_engine->fixture.client;
}

standin::Engine &Context::engine()
{
    // Called for its side effect: it creates m_engine when this is the first use, and the next
    // line dereferences that pointer.
    client();
    return *m_engine->fixture.engine;
}

QWidget *Context::stage(QWidget *content, bool dark, QSize size, int margin)
{
    auto *stage = new Stage(dark);
    vantel::AppTheme::apply(stage, dark);
    auto *layout = new QVBoxLayout(stage);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content);
    // The margins are added outside the requested size: 520 x 260 with a margin of 24 gives a
    // stage of 568 x 308, leaving the content its 520 x 260.
    stage->resize(size + QSize(2 * margin, 2 * margin));
    return stage;
}

bool Context::shoot(QWidget *widget, const QString &name, int settleMs)
{
    widget->setAttribute(Qt::WA_DontShowOnScreen, false);
    widget->show();
    settle(settleMs);
    // The image is sized in device pixels: a 568 x 308 widget at scale 2 needs 1136 x 616. Setting
    // the same ratio on the image lets render() go on working in widget coordinates.
    QImage image((QSizeF(widget->size()) * m_scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(m_scale);
    image.fill(Qt::transparent);
    widget->render(&image);
    const QString path = QDir(m_outDir).filePath(name + QStringLiteral(".png"));
    const bool ok = image.save(path);
    ok ? ++m_written : ++m_failed;
    qInfo("%s %s", ok ? "wrote" : "could not write", qPrintable(path));
    // Happens whether or not the save succeeded, so the widget must come from new and the caller
    // must not touch it afterwards.
    delete widget;
    return ok;
}

void Context::settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

std::vector<Entry> &registry()
{
    // A local static is built on first call, so registrars in other source files can add entries
    // during static initialisation in whatever order those files are initialised.
    static std::vector<Entry> entries;
    return entries;
}

std::vector<std::pair<vantel::ProtectionState, QString>> allStates()
{
    using vantel::ProtectionState;
    return {{ProtectionState::Checking, QStringLiteral("checking")},
            {ProtectionState::Protected, QStringLiteral("protected")},
            {ProtectionState::Attention, QStringLiteral("attention")},
            {ProtectionState::Threat, QStringLiteral("threat")},
            {ProtectionState::Off, QStringLiteral("off")}};
}

} // namespace screens
