#pragma once
// The look of junk categories: the seven category colours and the icon of each engine category key.

#include <QColor>
#include <QList>
#include <QString>

namespace vantel {

class ShieldColors;

namespace junk {

// One known engine category: its key, what it holds and its icon (a Material glyph name).
struct CategoryInfo
{
    QString key;
    QString title;
    QString icon;
};

// The categories of the quick scan (6) and those only the deep scan finds (20).
const QList<CategoryInfo> &quickCategories();
const QList<CategoryInfo> &deepCategories();

// The seven category colours: the six largest categories take their own by place; every later one, and
// "Everything else", takes the seventh.
QList<QColor> junkPalette(const ShieldColors &colors);
// The colour of the category at a place of the list.
QColor colourAt(const ShieldColors &colors, qsizetype place);

// The icon of a category key: from the quick table first, then the deep one; a plain file when unknown.
QString iconFor(const QString &key);

} // namespace junk
} // namespace vantel
