#pragma once

// Shows the program's messages as modal message boxes (OK, or Yes and No
// defaulting to No).
void UseMessageBoxes();
