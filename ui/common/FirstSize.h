#pragma once

#include <QSize>

class QDialog;

// Gives a dialog the size it opens with: `wanted`, or less where the screen
// it opens on has less room, frame and title bar included, so that no button
// or column starts off a small screen. Each time it opens, the dialog is made
// to fit again (its parent may have moved to a smaller screen), a size the
// user gave it that fits is kept, and it is centred over the window it opens
// over, or on the screen, with the whole of it on the screen. The dialog's
// layout must be able to shrink that far.
void SetFirstSize(QDialog *dialog, const QSize &wanted);
