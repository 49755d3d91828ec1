#pragma once
// The stand-in's junk scans and cleans (routes_junk.cpp).

#include "standin_engine.h"

#include <QJsonObject>
#include <QList>

namespace standin {

// The junk the stand-in finds at first: quick and deep categories, with parts, parts an app holds, unlisted
// smaller items and installers that go to the Trash.
QList<QJsonObject> junkFixture();

// The junk routes over their own inventory, junkFixture() at first.
void installJunkRoutes(Engine &engine);

} // namespace standin
