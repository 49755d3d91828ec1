// The floor of the idle benchmark (tools/bench/idle.sh): a plain Qt window of the main window's size with a few
// widgets and nothing animated, so the script can set what an idle Qt program costs on the same display against
// what the application costs.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Idle floor"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("A plain Qt window: the floor of the idle figures.")));
    layout->addWidget(new QPushButton(QStringLiteral("Does nothing")));
    layout->addStretch();
    window.resize(1240, 800);
    window.show();
    return app.exec();
}
