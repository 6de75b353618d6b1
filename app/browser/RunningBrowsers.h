#pragma once

#include "browser/Browser.h"

#include <QList>

class Workspace;

// The supported browsers that run now, in table order.
QList<Browser> runningSupportedBrowsers(const Workspace& workspace);
