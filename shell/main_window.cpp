/*
 * Creates the main window and starts the interface inside it. The constructor applies the
 * description, installs an empty content view and registers the host services; startInterface then
 * loads the shared library and passes its entry point the window, the view and the registry. The
 * window must therefore be complete before startInterface runs.
 */
#include "main_window.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QVBoxLayout>

namespace vantel::shell {

// Each value falls back on its own: a file holding only "width": 1400 gives 1400 x 800 with the
// default title and minimum. A missing file or invalid JSON gives all defaults.
WindowDescription WindowDescription::load(const QString &path)
{
    WindowDescription d{QStringLiteral("Vantel Antivirus"), {1240, 800}, {1000, 660}};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return d;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    d.title = o.value(QStringLiteral("title")).toString(d.title);
    d.size = {o.value(QStringLiteral("width")).toInt(d.size.width()),
              o.value(QStringLiteral("height")).toInt(d.size.height())};
    d.minimumSize = {o.value(QStringLiteral("minimum_width")).toInt(d.minimumSize.width()),
                     o.value(QStringLiteral("minimum_height")).toInt(d.minimumSize.height())};
    return d;
}

MainWindow::MainWindow(const WindowDescription &description)
{
    setWindowTitle(description.title);
    resize(description.size);
    setMinimumSize(description.minimumSize);
    awakeFromNib();
}

// Left to QWidget, the child would be deleted only after the members, and so after the services,
// were gone.
MainWindow::~MainWindow()
{
    // The interface's widgets go before the services they may still reach while closing.
    delete m_content;
    m_content = nullptr;
}

void MainWindow::awakeFromNib()
{
    // The content view, installed without changing the frame the description gave.
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("vantelContentView"));
    const QRect frame = geometry();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
    m_content = view;
    setGeometry(frame);
    registerPlugins();
}

// The registry receives plain pointers while the window keeps ownership, so the services have to
// exist before they are registered.
void MainWindow::registerPlugins()
{
    m_fileSelection = std::make_unique<QtFileSelection>();
    m_keychain = std::make_unique<QtKeychainStorage>();
    m_barcode = std::make_unique<NoBarcodeScanner>();
    m_directories = std::make_unique<QtAppDirectories>();
    m_screens = std::make_unique<QtScreenInfo>();
    m_windowManager = std::make_unique<QtWindowManager>(this);
    // The order is fixed.
    m_registry.registerPlugin(QString::fromLatin1(host::FileSelection::kName), m_fileSelection.get());
    m_registry.registerPlugin(QString::fromLatin1(host::KeychainStorage::kName), m_keychain.get());
    m_registry.registerPlugin(QString::fromLatin1(host::BarcodeScanner::kName), m_barcode.get());
    m_registry.registerPlugin(QString::fromLatin1(host::AppDirectories::kName), m_directories.get());
    m_registry.registerPlugin(QString::fromLatin1(host::ScreenInfo::kName), m_screens.get());
    m_registry.registerPlugin(QString::fromLatin1(host::WindowManager::kName), m_windowManager.get());
}

// With the program in /opt/vantel/bin, the path becomes /opt/vantel/lib/libvantel_app.so.
QString startInterface(MainWindow &window, const QString &programDir)
{
    // Only ever the library of our own application folder, by absolute path.
    const QString path = QDir::cleanPath(QDir(programDir).absoluteFilePath(QStringLiteral("../lib/libvantel_app.so")));
    auto *library = new QLibrary(path); // kept loaded for the life of the process
    if (!QDir::isAbsolutePath(path) || !library->load())
        return library->errorString();
    auto entry = reinterpret_cast<VantelAppMain>(library->resolve(kVantelAppMainSymbol));
    if (!entry)
        return library->errorString();
    // A local value: the pointer given to the entry point is valid only until this function
    // returns.
    host::HostView view = window.hostView();
    // Zero means success; any other result is reported as a failed start.
    if (entry(&view) != 0)
        return QStringLiteral("The interface library could not start.");
    return {};
}

} // namespace vantel::shell
