// Pictures of values: the picture controls and the pictures other classes
// draw into their items. Not built yet: nothing is drawn.
#include "pages/controls/control_classes.h"

void CtlPaintPictureValues(DriverContext*, PageRecord*, ControlRecord*, HDC, const RECT*) {}
