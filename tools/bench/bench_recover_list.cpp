// The deleted-files list at 20,000 found files, offscreen: building the model from the engine's answer and
// painting the list's first frame, then filtering it by a typed word (and painting again). Median of runs.

#include "features/recovery/found_files_model.h"
#include "kit/page/pick_list.h"
#include "kit/theme/app_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vantel;

namespace {

// The index alone decides each field, so every run and every build measures the same list. The
// kind follows i % 6 and the chance (i / 6) % 3, so six neighbouring files share one chance and
// the pairs repeat after 18 files. For i = 7 that gives "Report 00008.docx", a document with the
// chance "partial" and 8192 bytes.
QJsonArray foundFiles(int count)
{
    static const char *kinds[] = {"photo", "document", "video", "audio", "archive", "other"};
    static const char *chances[] = {"good", "partial", "poor"};
    // Runs parallel to kinds, since k indexes both; a new entry needs its partner there and a new
    // divisor in the two places that use 6.
    static const char *names[] = {"IMG_%1.JPG",  "Report %1.docx", "Clip %1.mov",
                                  "Song %1.mp3", "Backup %1.zip",  "data %1.bin"};
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        const int k = i % 6;
        items.append(QJsonObject{
            {QStringLiteral("id"), i + 1},
            {QStringLiteral("name"), QString::fromLatin1(names[k]).arg(i + 1, 5, 10, QLatin1Char('0'))},
            {QStringLiteral("folder"), QStringLiteral("Users/sam/Folder %1").arg(i % 40)},
            {QStringLiteral("size"), double(1024 * (i % 997 + 1))},
            {QStringLiteral("kind"), QLatin1String(kinds[k])},
            {QStringLiteral("chance"), QLatin1String(chances[(i / 6) % 3])},
            {QStringLiteral("modified"), 1.7e9 + i * 60.0}});
    }
    return items;
}

// Takes a copy, so sorting leaves the caller's order alone. The vector must not be empty. An even
// count yields the upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppTheme::loadFonts();
    const int count = 20000;
    const QJsonArray items = foundFiles(count);
    // Serialised once, outside the timed parts, so only reading the text back counts as parsing.
    const QByteArray answer =
        QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson(QJsonDocument::Compact);
    const int runs = 9;

    std::vector<double> parse, build, filter, rare, clear;
    for (int run = 0; run < runs; ++run) {
        // A fresh model and view per run make each build start from nothing. The view is declared
        // after the model and so is destroyed before it.
        FoundFilesModel model;
        cards::PickListView view;
        view.resize(820, cards::PickListView::kMaxHeight);
        view.setModel(&model);
        QImage frame(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(2);
        // Lives outside the lambdas because the parse step fills it and the build step reads it.
        QJsonValue list;
        parse.push_back(
            ms([&] { list = QJsonDocument::fromJson(answer).object().value(QStringLiteral("items")); }));
        build.push_back(ms([&] {
            model.setItems(list);
            model.setPlace(QStringLiteral("/Volumes/SANDISK"));
            frame.fill(Qt::transparent);
            view.render(&frame);
        }));
        // A word typed into the search field: the model filters, the list paints again.
        filter.push_back(ms([&] {
            // The steps build on one another: this one starts from the full list, the next narrows
            // its result. 3334 of the 20,000 names contain the word.
            model.setQuery(QStringLiteral("report"));
            frame.fill(Qt::transparent);
            view.render(&frame);
        }));
        rare.push_back(ms([&] {
            // Numbers are padded to five digits, so only "Report 12344.docx" contains this text,
            // case aside.
            model.setQuery(QStringLiteral("report 1234"));
            frame.fill(Qt::transparent);
            view.render(&frame);
        }));
        clear.push_back(ms([&] {
            // Starts from the narrowed list, so it has to stay the last step.
            model.setQuery(QString());
            model.setHidePoor(false);
            frame.fill(Qt::transparent);
            view.render(&frame);
        }));
    }
    std::printf("found files:                          %d\n", count);
    std::printf("parse the answer (engine client):     %.1f ms\n", median(parse));
    std::printf("build model + first frame:            %.1f ms (target < 200)\n", median(build));
    std::printf("filter by \"report\" + frame:           %.1f ms (target < 50)\n", median(filter));
    std::printf("filter by \"report 1234\" + frame:      %.1f ms (target < 50)\n", median(rare));
    std::printf("clear search, show overwritten + frame: %.1f ms\n", median(clear));
    return 0;
}
