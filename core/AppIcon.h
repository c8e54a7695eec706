#pragma once

#include <QImage>

// The program's icon, drawn at any size: the window, the tray and the
// desktop launchers show the same picture.
QImage AppIconImage(int size);
